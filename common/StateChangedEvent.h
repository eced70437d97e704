#pragma once

#include <cstdint>

#include <wx/event.h>

#include "common/EventTypes.h"

// The controller has entered a state; carries that state's id.
class StateChangedEvent : public wxEvent {
 public:
  explicit StateChangedEvent(uint32_t stateId, int id = 0)
      : wxEvent(id, EVENT_TYPE_STATE_CHANGED), stateId_(stateId) {}

  uint32_t GetStateId() const { return stateId_; }

  wxEvent* Clone() const override { return new StateChangedEvent(*this); }

 private:
  uint32_t stateId_;
};
