#pragma once

#include <wx/event.h>
#include <wx/string.h>

// The machine operations a run waits for after its answer went out.
enum class MachineOperation { kReboot = 0, kPowerOff = 1 };

// A reboot or power-off the machine refused: see PostMachineRefusal.
wxDECLARE_EVENT(EVENT_TYPE_MACHINE_REFUSED, wxCommandEvent);

// Tells the application object, on a later turn of its event loop, that
// the machine refused `operation` for `reason` (the system's words; may be
// empty): the run then waits for a restart that nothing will make. The
// notice is an EVENT_TYPE_MACHINE_REFUSED command event whose int is the
// operation and whose string is the reason. Main thread only.
void PostMachineRefusal(MachineOperation operation, const wxString& reason);

// What the person at the screen is told: the operation, the reason, and
// that the run goes on once the machine is restarted by hand.
wxString MachineRefusalText(MachineOperation operation, const wxString& reason);
// The same, for a notice posted by PostMachineRefusal.
wxString MachineRefusalText(const wxCommandEvent& notice);
