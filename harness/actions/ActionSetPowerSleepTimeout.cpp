/*
 * Reads the active power scheme, changes only its sleep time-out and writes it back, so the other
 * settings keep their values.
 */
#include "harness/actions/ActionSetPowerSleepTimeout.h"

#include "harness/PowerScheme.h"

ActionSetPowerSleepTimeout::ActionSetPowerSleepTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionSetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_SET_POWER_SLEEP_TIMEOUT;
}

void ActionSetPowerSleepTimeout::DoWork() {
  if (HasValidTimeout("ActionSetPowerSleepTimeout::DoWork")) {
    PowerScheme scheme;
    scheme.Get();
    // Not reached for an invalid request; the status below stays 0 either way.
    scheme.SetSleepTimeout(timeout_);
    scheme.Set();
  }
  SetStatus(0);
}
