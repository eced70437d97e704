#pragma once

#include <cstdint>

#include <wx/string.h>

#include "harness/ActionNormal.h"

// The set requests of the power and screen-saver time-outs: they read
// "timeout" (seconds, 0 meaning never) and answer "status" 0 whatever their
// work achieved; failures are logged. A request without a whole,
// non-negative "timeout" changes nothing.
class ActionSetTimeout : public ActionNormal {
 public:
  using ActionNormal::ActionNormal;

  void ReadRequest(const MessageData& request) override;

 protected:
  // Whether the request carried a usable time-out; logs the refusal with
  // `caller` otherwise.
  bool HasValidTimeout(const char* caller) const;

  int32_t timeout_ = 0;

 private:
  bool valid_ = false;
  // The request's text, for the refusal's log line.
  wxString requestText_;
};
