#pragma once

#include <wx/event.h>

class StatusEvent;
class StateChangedEvent;
class ControllerDoneEvent;

// News about a run for whoever shows it. The three types are allocated in
// this order at start-up; their values are never stored or sent.
wxDECLARE_EVENT(EVENT_TYPE_STATUS, StatusEvent);
wxDECLARE_EVENT(EVENT_TYPE_STATE_CHANGED, StateChangedEvent);
wxDECLARE_EVENT(EVENT_TYPE_CONTROLLER_DONE, ControllerDoneEvent);
