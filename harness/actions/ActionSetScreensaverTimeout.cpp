/*
 * Sets the session's screen saver time-out through the platform service, after checking the
 * request and the longest allowed value.
 */
#include "harness/actions/ActionSetScreensaverTimeout.h"

#include <wx/log.h>

#include "platform/IScreenSaver.h"
#include "platform/Platform.h"

ActionSetScreensaverTimeout::ActionSetScreensaverTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionSetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_SET_SCREENSAVER_TIMEOUT;
}

void ActionSetScreensaverTimeout::DoWork() {
  // Set first so every return, refused or failed, still answers 0.
  SetStatus(0);
  if (!HasValidTimeout("ActionSetScreensaverTimeout::DoWork")) return;
  // For example, a value one second above kMaxTimeout is logged and nothing is changed.
  if (timeout_ > platform::IScreenSaver::kMaxTimeout) {
    wxLogError("%s: a screen saver timeout of %d seconds is longer than the longest possible, %d; "
               "nothing is changed",
               "ActionSetScreensaverTimeout::DoWork", static_cast<int>(timeout_),
               platform::IScreenSaver::kMaxTimeout);
    return;
  }
  platform::IScreenSaver* screenSaver = platform::Get<platform::IScreenSaver>();
  // When the platform offers no screen saver service, this logs the same error as a failed set.
  if (screenSaver == nullptr || !screenSaver->SetTimeout(timeout_))
    wxLogError("%s: could not set the screen saver timeout to %d",
               "ActionSetScreensaverTimeout::DoWork", static_cast<int>(timeout_));
  wxLogVerbose("%s: current screen saver timeout: %d", "ActionSetScreensaverTimeout::DoWork",
               static_cast<int>(timeout_));
}
