#include "harness/actions/ActionVerifySettings.h"

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "platform/x11/XScreenSize.h"

ActionVerifySettings::ActionVerifySettings(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_VERIFY_SETTINGS;
}

void ActionVerifySettings::ReadRequest(const MessageData& request) {
  request.GetInt("originalwidth", expectedWidth_);
  request.GetInt("originalheight", expectedHeight_);
  request.GetBool("nosysinfo", noSysInfo_);
}

void ActionVerifySettings::DoWork() {
  if (noSysInfo_) {
    wxLogVerbose("Skipping Verify...");
    SetStatus(0);
    return;
  }
  // The X screen the system description reports, read the same way, so
  // an unchanged screen always matches the size stored with the run.
  platform::XScreenSize screen;
  platform::ReadXScreenSize(screen);
  const int width = screen.width;
  const int height = screen.height;
  wxLogVerbose("SM_CXSCREEN width: %d\tSM_CYSCREEN height: %d", width, height);
  wxLogVerbose("original width: %d\tm_original height: %d", expectedWidth_, expectedHeight_);
  // Without a readable screen there is nothing the expected size could
  // match, even an expected size of 0 x 0 from a request without sizes.
  if (width > 0 && height > 0 && width == expectedWidth_ && height == expectedHeight_) {
    SetStatus(0);
    return;
  }
  SetStatus(ERROR_RESOLUTION_MISMATCH);
  SetErrorText(ErrorTable().GetMessage(ERROR_RESOLUTION_MISMATCH));
}
