#include "common/MachineRefusal.h"

#include <wx/app.h>

wxDEFINE_EVENT(EVENT_TYPE_MACHINE_REFUSED, wxCommandEvent);

void PostMachineRefusal(MachineOperation operation, const wxString& reason) {
  // The application object as the console base sees it: in a program
  // without windows it is no wxApp, and wxTheApp would cast it to one.
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (app == nullptr) return;
  auto* notice = new wxCommandEvent(EVENT_TYPE_MACHINE_REFUSED);
  notice->SetInt(static_cast<int>(operation));
  notice->SetString(reason);
  wxQueueEvent(app, notice);
}

wxString MachineRefusalText(MachineOperation operation, const wxString& reason) {
  const char* what = operation == MachineOperation::kPowerOff ? "power off" : "reboot";
  return wxString::Format("The machine refused to %s: %s\nThe run goes on after the machine is restarted by hand.",
                          what, reason.empty() ? wxString("the system gave no reason") : reason);
}

wxString MachineRefusalText(const wxCommandEvent& notice) {
  const MachineOperation operation =
      notice.GetInt() == static_cast<int>(MachineOperation::kPowerOff) ? MachineOperation::kPowerOff
                                                                       : MachineOperation::kReboot;
  return MachineRefusalText(operation, notice.GetString());
}
