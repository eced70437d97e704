/*
 * Reads the active power scheme afresh on each request and answers its display time-out, with
 * status 0 whatever the scheme returned.
 */
#include "harness/actions/ActionGetPowerMonitorTimeout.h"

#include "harness/PowerScheme.h"

ActionGetPowerMonitorTimeout::ActionGetPowerMonitorTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionGetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_GET_POWER_MONITOR_TIMEOUT;
}

void ActionGetPowerMonitorTimeout::DoWork() {
  PowerScheme scheme;
  scheme.Get();
  timeout_ = scheme.GetMonitorTimeout();
  SetStatus(0);
}
