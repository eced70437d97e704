/*
 * The idle-tasks step runs as a chain of main-thread events. DoWork blocks input and starts either
 * the pre-idle wait or the runner. When the pre-idle timer expires it starts the runner. The
 * runner's end starts the post-idle wait or completes, and the post-idle timer completes. A
 * failure anywhere in the chain sets an error status and calls Done at once. launcher_ and
 * processId_ are kept so that Halt can stop the runner this action started.
 */
#include "harness/actions/ActionProcessIdleTasks.h"

#include <chrono>

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "common/Utils.h"
#include "platform/IProcessLauncher.h"
#include "platform/Platform.h"

namespace {

// Run with no arguments; only its exit code decides the step's status.
const char* const kIdleTaskRunner = "/usr/bin/sync";

}  // namespace

ActionProcessIdleTasks::ActionProcessIdleTasks(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId),
      preIdleWait_(this, TIMER_PRE_IDLE),
      postIdleWait_(this, TIMER_POST_IDLE) {
  requestId_ = REQUEST_PROCESS_IDLE_TASKS;
  Bind(wxEVT_TIMER, &ActionProcessIdleTasks::OnPreIdleTimer, this, TIMER_PRE_IDLE);
  Bind(wxEVT_TIMER, &ActionProcessIdleTasks::OnPostIdleTimer, this, TIMER_POST_IDLE);
  Bind(wxEVT_END_PROCESS, &ActionProcessIdleTasks::OnProcessEnd, this, PROCESS_IDLE_TASKS);
  // Empty base text: StartWait and StartIdleTasks set it as each phase begins.
  CreateStatusAnimation(wxString(), 2000);
}

ActionProcessIdleTasks::~ActionProcessIdleTasks() = default;

namespace {

// A wait that is no whole number of seconds is no wait: half a number, or
// one beyond the range, would make the step wait for a time nobody asked for.
// Logs under `method`, its caller's name.
void ReadSeconds(const char* method, const MessageData& request, const char* key, int& seconds) {
  // An absent key leaves the member's default; the text is fetched again only to show the refused
  // value in the warning.
  if (!request.HasKey(key) || request.GetInt(key, seconds)) return;
  wxString text;
  request.GetString(key, text);
  wxLogWarning("%s: \"%s\" is not a number of seconds: '%s'; no wait", method, key, ShownInLog(text));
  seconds = 0;
}

}  // namespace

void ActionProcessIdleTasks::ReadRequest(const MessageData& request) {
  ReadSeconds("ActionProcessIdleTasks::ReadRequest", request, "preidle", preIdle_);
  ReadSeconds("ActionProcessIdleTasks::ReadRequest", request, "postidle", postIdle_);
}

void ActionProcessIdleTasks::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetLong("preidle", preIdle_);
  response.SetLong("postidle", postIdle_);
}

void ActionProcessIdleTasks::Start() { DoWork(); }

void ActionProcessIdleTasks::DoWork() {
  BlockInput(true);
  // A negative preidle is no wait either: for example, -5 starts the runner at once.
  if (preIdle_ < 1) {
    StartIdleTasks();
    return;
  }
  StartWait(preIdleWait_, preIdle_);
}

void ActionProcessIdleTasks::StartWait(SteadyTimer& wait, int seconds) {
  SetStatusBaseText(wxString::Format("Idling for %d seconds", seconds));
  if (wait.Start(std::chrono::seconds(seconds))) return;
  wxLogError("%s: no steady clock to measure the wait", "ActionProcessIdleTasks::StartWait");
  SetStatus(ERROR_CALL_IDLE_TASKS);
  Done();
}

void ActionProcessIdleTasks::OnPreIdleTimer(wxTimerEvent& /*event*/) {
  // The timer can tick before the steady clock counts the full wait; only an expired wait moves
  // on.
  if (preIdleWait_.Expired()) StartIdleTasks();
}

void ActionProcessIdleTasks::StartIdleTasks() {
  SetStatusBaseText("Processing Idle Tasks");
  // Kept so that Halt signals the runner through the same launcher that started it.
  launcher_ = platform::Get<platform::IProcessLauncher>();
  platform::LaunchResult result;
  if (launcher_ != nullptr) {
    platform::ProcessCommand command;
    command.arguments = {kIdleTaskRunner};
    result = launcher_->Launch(command, this, PROCESS_IDLE_TASKS);
  }
  processId_ = result.pid;
  // A pid below 1 counts as a failed launch, and the step ends here with input still blocked until
  // the harness releases it.
  if (processId_ <= 0) {
    SetStatus(ERROR_CALL_IDLE_TASKS);
    SetErrorText("Failed to launch process idle tasks");
    Done();
  }
}

void ActionProcessIdleTasks::OnProcessEnd(wxProcessEvent& event) {
  // Any non-zero exit fails the step and skips the post-idle wait; for example, exit 1 gives
  // "Process idle tasks failed with return code 1".
  if (event.GetExitCode() != 0) {
    SetStatus(ERROR_IDLE_TASKS);
    SetErrorText(wxString::Format("Process idle tasks failed with return code %d", event.GetExitCode()));
    Done();
    return;
  }
  // A postidle of 0 or less skips the second wait.
  if (postIdle_ > 0) {
    StartWait(postIdleWait_, postIdle_);
    return;
  }
  SetStatus(0);
  Done();
}

void ActionProcessIdleTasks::OnPostIdleTimer(wxTimerEvent& /*event*/) {
  if (!postIdleWait_.Expired()) return;
  SetStatus(0);
  Done();
}

void ActionProcessIdleTasks::Halt() {
  ActionNormal::Halt();
  // A wait that ran out between this halt and the harness deleting the
  // action would otherwise start the runner after the step was answered.
  preIdleWait_.Stop();
  postIdleWait_.Stop();
  // Only a runner this action started, known by a positive pid, is signalled.
  if (processId_ > 0 && launcher_ != nullptr) {
    launcher_->Detach(processId_);
    // A runner that no longer exists is logged as killed, since Exists returning false skips Kill
    // and takes the else branch.
    if (launcher_->Exists(processId_) && !launcher_->Kill(processId_))
      wxLogVerbose("%s: could not kill Process Idle Task [%d]", "ActionProcessIdleTasks::Halt",
                   static_cast<int>(processId_));
    else
      wxLogVerbose("%s: killed Process Idle Task [%d]", "ActionProcessIdleTasks::Halt", static_cast<int>(processId_));
  }
  // Completes with whatever status was set before the halt.
  Done();
}
