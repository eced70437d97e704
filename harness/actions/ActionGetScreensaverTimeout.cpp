/*
 * Reads the session's screen-saver time-out through the platform's screen-saver interface, when
 * one is installed.
 */
#include "harness/actions/ActionGetScreensaverTimeout.h"

#include <wx/log.h>

#include "platform/IScreenSaver.h"
#include "platform/Platform.h"

ActionGetScreensaverTimeout::ActionGetScreensaverTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionGetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_GET_SCREENSAVER_TIMEOUT;
}

void ActionGetScreensaverTimeout::DoWork() {
  platform::IScreenSaver* screenSaver = platform::Get<platform::IScreenSaver>();
  int seconds = 0;
  // With no interface, or a failed read, timeout_ keeps its earlier value (0 for a new action) and
  // the status is still 0.
  if (screenSaver != nullptr && screenSaver->GetTimeout(seconds))
    timeout_ = seconds;
  else
    wxLogError("%s: could not read the screen saver timeout", "ActionGetScreensaverTimeout::DoWork");
  wxLogVerbose("%s: current screen saver timeout: %d", "ActionGetScreensaverTimeout::DoWork",
               static_cast<int>(timeout_));
  SetStatus(0);
}
