#include "harness/actions/ActionOff.h"

#include <wx/log.h>

#include "common/MachineRefusal.h"
#include "platform/IMachinePower.h"
#include "platform/Platform.h"

ActionOff::ActionOff(wxEvtHandler* owner, int completionEventId) : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_OFF;
}

void ActionOff::DoWork() { SetStatus(0); }

void ActionOff::PostWork() {
  wxLogVerbose("%s: now turn off the machine...", "ActionOff::PostWork");
  platform::IMachinePower* power = platform::Get<platform::IMachinePower>();
  if (power != nullptr && power->PowerOff()) return;
  wxLogError("%s: Unable to turn off machine", "ActionOff::PostWork");
  // The run waits for a restart that will not come: the program tells the
  // person at the screen once this request is done with.
  PostMachineRefusal(MachineOperation::kPowerOff,
                     power == nullptr ? wxString("no machine control") : wxString::FromUTF8(power->LastRefusal()));
}
