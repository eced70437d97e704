#pragma once

#include <atomic>

#include "harness/ActionNormal.h"
#include "harness/ActionThread.h"

namespace harness_testing {

// Works on the main thread inside Start: reports a status text, sets the
// status and error text it was given and adds one key of its own.
class QuickAction : public ActionNormal {
 public:
  QuickAction(wxEvtHandler* owner, uint32_t requestId, int status, const wxString& errorText)
      : ActionNormal(owner, EVENT_ACTION_DONE), status_(status), errorText_(errorText) {
    requestId_ = requestId;
  }
  void DoWork() override {
    SetStatusText("working");
    if (status_ != -1) SetStatus(status_);
    if (!errorText_.empty()) SetErrorText(errorText_);
  }
  void WriteResponse(MessageData& response) override {
    Action::WriteResponse(response);
    response.SetString("own", "key");
  }

 private:
  int status_;
  wxString errorText_;
};

// Starts and keeps running until the test calls Finish, or until it is
// halted: then it completes with whatever status it holds at that moment.
// Halts are counted in `*haltCount` when given, which outlives the action.
class PendingAction : public ActionNormal {
 public:
  PendingAction(wxEvtHandler* owner, uint32_t requestId, int* haltCount = nullptr)
      : ActionNormal(owner, EVENT_ACTION_DONE), haltCount_(haltCount) {
    requestId_ = requestId;
  }
  void Start() override { DoWork(); }
  void DoWork() override { BlockInput(true); }
  void Halt() override {
    ActionNormal::Halt();
    if (haltCount_ != nullptr) ++*haltCount_;
    Done();
  }
  void Finish(int status) {
    SetStatus(status);
    Done();
  }

 private:
  int* haltCount_;
};

// Works on a worker thread: blocks input, reports status and progress,
// logs a line, and keeps working until `release` is set (or at once when
// it starts set). Records which thread it ran on.
class WorkerAction : public ActionThread {
 public:
  WorkerAction(wxEvtHandler* owner, std::atomic<bool>& release)
      : ActionThread(owner, EVENT_ACTION_DONE), release_(release) {
    requestId_ = REQUEST_IDLE;
  }
  ~WorkerAction() override { JoinWorker(); }

  void DoWork() override {
    ranOnMainThread = wxThread::IsMain();
    BlockInput(true);
    SetStatusText("Idle");
    SetStatusProgress(42);
    wxLogMessage("%s: worker reporting", "WorkerAction::DoWork");
    workStarted = true;
    release_.wait(false);
    SetStatus(0);
    workReturned = true;
    if (finishedOutside != nullptr) *finishedOutside = true;
  }

  // Tells a test's releasing thread that the halt has begun.
  void Halt() override {
    haltEntered = true;
    haltEntered.notify_all();
    ActionThread::Halt();
  }

  std::atomic<bool> ranOnMainThread{true};
  std::atomic<bool> workStarted{false};
  std::atomic<bool> workReturned{false};
  std::atomic<bool> haltEntered{false};
  // Set when the work returns; outlives the action.
  std::atomic<bool>* finishedOutside = nullptr;

 private:
  std::atomic<bool>& release_;
};

// A worker that stops early when halted: its Halt tells the work to stop
// before waiting for it, and the work then reports the stop as an error.
class StoppableWorkerAction : public ActionThread {
 public:
  explicit StoppableWorkerAction(wxEvtHandler* owner) : ActionThread(owner, EVENT_ACTION_DONE) {
    requestId_ = REQUEST_SYSTEM_INFO;
  }
  ~StoppableWorkerAction() override { JoinWorker(); }

  void DoWork() override {
    workStarted = true;
    stop_.wait(false);
    SetStatus(3000);
    SetErrorText("stopped");
  }
  void Halt() override {
    stop_ = true;
    stop_.notify_all();
    ActionThread::Halt();
  }
  std::atomic<bool> workStarted{false};

 private:
  std::atomic<bool> stop_{false};
};

}  // namespace harness_testing
