/*
 * Each action reaches its time-out through the member pointers of the PowerTimeoutField it was
 * built with, so one get class and one set class serve all three fields.
 */
#include "harness/actions/ActionPowerTimeouts.h"

ActionGetPowerTimeout::ActionGetPowerTimeout(wxEvtHandler* owner, int completionEventId,
                                             const PowerTimeoutField& field)
    : ActionGetTimeout(owner, completionEventId), field_(field) {
  requestId_ = field.getRequest;
}

void ActionGetPowerTimeout::DoWork() {
  PowerScheme scheme;
  scheme.Get();
  timeout_ = (scheme.*field_.read)();
  SetStatus(0);
}

ActionSetPowerTimeout::ActionSetPowerTimeout(wxEvtHandler* owner, int completionEventId,
                                             const PowerTimeoutField& field)
    : ActionSetTimeout(owner, completionEventId), field_(field) {
  requestId_ = field.setRequest;
}

void ActionSetPowerTimeout::DoWork() {
  // The scheme is read, changed in this one field and written back only when HasValidTimeout
  // accepts the request's value; the status is 0 either way.
  if (HasValidTimeout(field_.setMethod)) {
    PowerScheme scheme;
    scheme.Get();
    (scheme.*field_.change)(timeout_);
    scheme.Set();
  }
  SetStatus(0);
}
