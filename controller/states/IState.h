#pragma once

#include <cstdint>

#include <wx/string.h>

#include "controller/ControllerIds.h"

class IController;

// One state of the controller's state machine. Every operation returns the
// transition the controller takes next (TRANSITION_NONE: stay). A state
// reaches the plan, the state file, the results and the channel through its
// controller, which owns it.
class IState {
 public:
  IState(IController& controller, const wxString& name, uint32_t id);
  virtual ~IState() = default;
  IState(const IState&) = delete;
  IState& operator=(const IState&) = delete;

  virtual wxString GetName() const { return name_; }
  virtual uint32_t Enter() { return NoTransition(); }
  // Handles the response the controller has just stored in its state object.
  virtual uint32_t ProcessMessage() { return NoTransition(); }
  virtual uint32_t ProcessTimer() { return NoTransition(); }
  virtual uint32_t GetId() const { return id_; }
  // Asks the harness to halt and reboot its machine. False at once when
  // `reboot` is false, and when the request could not be sent.
  virtual bool SendReboot(bool reboot);
  // Copies `fileName` from `sourceFolder` (environment references expanded)
  // into `targetFolder` (taken as it stands: it is already a real path and
  // may hold user text), replacing an existing copy.
  virtual bool SaveFile(const wxString& sourceFolder, const wxString& targetFolder,
                        const wxString& fileName);
  // The user's stop, while this state is current.
  virtual void OnAbort() {}
  // The controller is leaving this state for another one.
  virtual void Leave() {}

 protected:
  static uint32_t NoTransition() { return TRANSITION_NONE; }
  IController& Controller() const { return controller_; }

 private:
  IController& controller_;
  wxString name_;
  uint32_t id_;
};
