#pragma once

#include <wx/process.h>
#include <wx/timer.h>

#include "harness/ActionNormal.h"
#include "harness/SteadyTimer.h"

namespace platform {
class IProcessLauncher;
}

constexpr int TIMER_PRE_IDLE = 5050;
constexpr int TIMER_POST_IDLE = 5051;
constexpr int PROCESS_IDLE_TASKS = 5052;

// The "processidletasks" step: with input blocked for the whole step, waits
// "preidle" seconds, has the system carry out the work it would otherwise do
// in the background while a later step measures, then waits "postidle"
// seconds. Start only begins the work; the answer follows from the waits,
// measured on the installed steady clock, or the end of the outside process,
// all on the main thread.
//
// On Linux that background work is the writeback of dirty pages, so the
// idle-task runner is sync(1), which flushes them to disk now.
class ActionProcessIdleTasks : public ActionNormal {
 public:
  ActionProcessIdleTasks(wxEvtHandler* owner, int completionEventId);
  ~ActionProcessIdleTasks() override;

  // "preidle" and "postidle" in seconds; absent, 0, which skips that wait.
  void ReadRequest(const MessageData& request) override;
  // Adds "preidle" and "postidle" as read.
  void WriteResponse(MessageData& response) override;
  // Only DoWork: the completion comes later.
  void Start() override;
  // Releases input, stops the waits, kills the idle-task runner when it
  // still runs, and completes with the status of that moment.
  void Halt() override;
  void DoWork() override;

  void OnProcessEnd(wxProcessEvent& event);

 private:
  void StartIdleTasks();
  // Starts `wait` for `seconds`, shown in the status; fails the step when
  // there is no clock to measure it.
  void StartWait(SteadyTimer& wait, int seconds);
  void OnPreIdleTimer(wxTimerEvent& event);
  void OnPostIdleTimer(wxTimerEvent& event);

  int preIdle_ = 0;
  int postIdle_ = 0;
  long processId_ = 0;
  SteadyTimer preIdleWait_;
  SteadyTimer postIdleWait_;
  // The launcher that started the runner, which alone may signal it.
  platform::IProcessLauncher* launcher_ = nullptr;
};
