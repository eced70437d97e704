#pragma once

#include <wx/event.h>

#include "common/EventTypes.h"

// The event id every sender gives a finished run.
constexpr int CONTROLLER_DONE_COMPLETED = 1;

// The run has ended. Always queued, so it is handled after the call that
// ended the run has returned.
class ControllerDoneEvent : public wxEvent {
 public:
  explicit ControllerDoneEvent(int id) : wxEvent(id, EVENT_TYPE_CONTROLLER_DONE) {}

  wxEvent* Clone() const override { return new ControllerDoneEvent(*this); }
};
