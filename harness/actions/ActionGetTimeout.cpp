/*
 * Adds the time-out that each subclass's work leaves in timeout_.
 */
#include "harness/actions/ActionGetTimeout.h"

void ActionGetTimeout::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetLong("timeout", timeout_);
}
