/*
 * Reads the active power scheme afresh on each request and answers its disk time-out, with status
 * 0 every time.
 */
#include "harness/actions/ActionGetPowerDiskTimeout.h"

#include "harness/PowerScheme.h"

ActionGetPowerDiskTimeout::ActionGetPowerDiskTimeout(wxEvtHandler* owner, int completionEventId)
    : ActionGetTimeout(owner, completionEventId) {
  requestId_ = REQUEST_GET_POWER_DISK_TIMEOUT;
}

void ActionGetPowerDiskTimeout::DoWork() {
  PowerScheme scheme;
  scheme.Get();
  timeout_ = scheme.GetDiskTimeout();
  SetStatus(0);
}
