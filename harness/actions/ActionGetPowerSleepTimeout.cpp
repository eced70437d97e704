/*
 * Answers the standby time-out from a fresh read of the active power scheme on each request; the
 * status is always 0.
 */
#include "harness/actions/ActionGetPowerSleepTimeout.h"

#include "harness/PowerScheme.h"

ActionGetPowerSleepTimeout::ActionGetPowerSleepTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionGetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_GET_POWER_SLEEP_TIMEOUT;
}

void ActionGetPowerSleepTimeout::DoWork() {
  PowerScheme scheme;
  scheme.Get();
  timeout_ = scheme.GetSleepTimeout();
  SetStatus(0);
}
