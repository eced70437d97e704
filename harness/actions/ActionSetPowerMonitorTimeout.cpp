/*
 * Reads the active power scheme, changes only its monitor time-out and writes the whole scheme
 * back, so the other settings keep their values.
 */
#include "harness/actions/ActionSetPowerMonitorTimeout.h"

#include "harness/PowerScheme.h"

ActionSetPowerMonitorTimeout::ActionSetPowerMonitorTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionSetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_SET_POWER_MONITOR_TIMEOUT;
}

void ActionSetPowerMonitorTimeout::DoWork() {
  if (HasValidTimeout("ActionSetPowerMonitorTimeout::DoWork")) {
    PowerScheme scheme;
    scheme.Get();
    // Not reached for an invalid request; the status below stays 0 either way.
    scheme.SetMonitorTimeout(timeout_);
    scheme.Set();
  }
  SetStatus(0);
}
