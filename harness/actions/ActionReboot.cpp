#include "harness/actions/ActionReboot.h"

#include <wx/log.h>

#include "common/MachineRefusal.h"
#include "platform/IMachinePower.h"
#include "platform/Platform.h"

ActionReboot::ActionReboot(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_REBOOT;
}

void ActionReboot::ReadRequest(const MessageData& request) {
  request.GetBool("noreboot", noReboot_);
  request.GetBool("debug", debugRequest_);
}

void ActionReboot::DoWork() {
  SetStatusText("Rebooting");
  SetStatus(0);
}

void ActionReboot::PostWork() {
  if (noReboot_ && debugRequest_) {
    wxLogVerbose("%s: bypass reboot...", "ActionReboot::PostWork");
    return;
  }
  wxLogVerbose("%s: now rebooting machine...", "ActionReboot::PostWork");
  platform::IMachinePower* power = platform::Get<platform::IMachinePower>();
  if (power != nullptr && power->Reboot()) return;
  wxLogError("%s: Unable to reboot", "ActionReboot::PostWork");
  // The run waits for a restart that will not come: the program tells the
  // person at the screen once this request is done with.
  PostMachineRefusal(MachineOperation::kReboot,
                     power == nullptr ? wxString("no machine control") : wxString::FromUTF8(power->LastRefusal()));
}
