/*
 * Answers a sleep request at once and does the suspending afterwards, in PostWork. ReadRequest
 * keeps the wake time, or the text that was no number; DoWork only sets status 0; PostWork calls
 * Sleep. Sleep checks the wake time, asks the platform to suspend with a wake timer and, once
 * back, keeps the machine awake. Every failure ends in a log line only.
 */
#include "harness/actions/ActionSleep.h"

#include <wx/log.h>

#include "common/Utils.h"
#include "platform/IMachineSleep.h"
#include "platform/ISuspendNotices.h"
#include "platform/Platform.h"

ActionSleep::ActionSleep(wxEvtHandler* owner, int completionEventId) : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_SLEEP;
}

void ActionSleep::ReadRequest(const MessageData& request) {
  // A whole number is kept as it stands, even 0 or a negative one, which Sleep refuses. Otherwise
  // wakeTime_ becomes 0 and, when the key exists, its text is kept so the refusal can show it.
  if (request.GetLong("time", wakeTime_)) return;
  wakeTime_ = 0;
  if (request.HasKey("time")) request.GetString("time", badWakeTime_);
}

void ActionSleep::DoWork() { SetStatus(0); }

void ActionSleep::PostWork() {
  wxLogVerbose("%s: now sleeping machine...", "ActionSleep::PostWork");
  if (!Sleep()) wxLogError("%s: unable to sleep", "ActionSleep::PostWork");
}

bool ActionSleep::Sleep() {
  if (!badWakeTime_.empty()) {
    wxLogError("%s: invalid wake time '%s'", "ActionSleep::Sleep", ShownInLog(badWakeTime_));
    return false;
  }
  // Catches an absent "time", stored as 0, as well as 0 and negative values such as -5.
  if (wakeTime_ < 1) {
    wxLogError("%s: invalid wake time %ld", "ActionSleep::Sleep", wakeTime_);
    return false;
  }
  platform::IMachineSleep* machine = platform::Get<platform::IMachineSleep>();
  if (machine == nullptr) {
    wxLogError("Failed to put the machine to sleep");
    return false;
  }
  // Handling the suspend notice must not hold up our own suspend: the main
  // thread stays here until the wake-up.
  platform::ISuspendNotices* notices = platform::Get<platform::ISuspendNotices>();
  if (notices != nullptr) notices->LetSleep();
  // Blocks until the wake-up or a failure; only Woke goes on, and each other outcome logs its own
  // message and returns false.
  switch (machine->Suspend(wakeTime_)) {
    case platform::SuspendOutcome::Woke:
      break;
    case platform::SuspendOutcome::NotSupported:
      wxLogError("%s: sleep (S3) is not supported on this machine", "ActionSleep::Sleep");
      return false;
    case platform::SuspendOutcome::TimerNotCreated:
      wxLogError("Could not create timer to wake from sleep");
      return false;
    case platform::SuspendOutcome::TimerNotStarted:
      wxLogError("Failed to launch timer to wake from sleep");
      return false;
    case platform::SuspendOutcome::WakeTimerNotSupported:
      wxLogError("Wake from sleep using a timer not is not supported");
      return false;
    case platform::SuspendOutcome::SuspendFailed:
      wxLogError("Failed to put the machine to sleep");
      return false;
    case platform::SuspendOutcome::WaitFailed:
      wxLogError("Error while waiting for return from sleep");
      return false;
  }
  // The machine is back for the rest of the run: it must not drop off again
  // or darken its screen while a later step measures.
  if (!machine->KeepAwake()) wxLogWarning("%s: unable to keep the machine awake", "ActionSleep::Sleep");
  return true;
}
