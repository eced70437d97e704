/*
 * Reads the active power scheme, changes only its disk time-out and writes it back, so the other
 * settings keep their values.
 */
#include "harness/actions/ActionSetPowerDiskTimeout.h"

#include "harness/PowerScheme.h"

ActionSetPowerDiskTimeout::ActionSetPowerDiskTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionSetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_SET_POWER_DISK_TIMEOUT;
}

void ActionSetPowerDiskTimeout::DoWork() {
  if (HasValidTimeout("ActionSetPowerDiskTimeout::DoWork")) {
    PowerScheme scheme;
    scheme.Get();
    // Not reached for an invalid request; the status below stays 0 either way.
    scheme.SetDiskTimeout(timeout_);
    scheme.Set();
  }
  SetStatus(0);
}
