#include "common/EventTypes.h"

#include "common/ControllerDoneEvent.h"
#include "common/StateChangedEvent.h"
#include "common/StatusEvent.h"

// Defined together so that their allocation order is fixed.
wxDEFINE_EVENT(EVENT_TYPE_STATUS, StatusEvent);
wxDEFINE_EVENT(EVENT_TYPE_STATE_CHANGED, StateChangedEvent);
wxDEFINE_EVENT(EVENT_TYPE_CONTROLLER_DONE, ControllerDoneEvent);
