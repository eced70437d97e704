#pragma once

#include <cstdint>

#include "harness/ActionNormal.h"

// The get requests of the power and screen-saver time-outs: they read
// nothing and answer "timeout" in seconds besides "status", which their
// work always sets to 0 (a time-out that could not be read answers 0, and
// the failure is logged).
class ActionGetTimeout : public ActionNormal {
 public:
  using ActionNormal::ActionNormal;

  void WriteResponse(MessageData& response) override;

 protected:
  int32_t timeout_ = 0;
};
