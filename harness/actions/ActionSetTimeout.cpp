/*
 * Reads a request's "timeout" as whole, non-negative seconds and keeps the raw text for the
 * refusal's log line.
 */
#include "harness/actions/ActionSetTimeout.h"

#include <wx/log.h>

#include "common/Utils.h"

void ActionSetTimeout::ReadRequest(const MessageData& request) {
  // Kept as text so the log shows what was sent.
  if (!request.GetString("timeout", requestText_)) requestText_ = "<absent>";
  long seconds = 0;
  valid_ = request.GetLong("timeout", seconds) && seconds >= 0;
  // When the request is refused, timeout_ keeps its value of 0.
  if (valid_) timeout_ = static_cast<int32_t>(seconds);
}

bool ActionSetTimeout::HasValidTimeout(const char* caller) const {
  if (!valid_)
    wxLogError("%s: \"timeout\" is not a number of seconds: '%s'; nothing is changed", caller,
               ShownInLog(requestText_));
  return valid_;
}
