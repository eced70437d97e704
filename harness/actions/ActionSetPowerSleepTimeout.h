#pragma once

#include "harness/actions/ActionSetTimeout.h"

// Changes the standby (idle) time-out of the active power scheme on AC power and
// leaves its other time-outs as they are.
class ActionSetPowerSleepTimeout : public ActionSetTimeout {
 public:
  ActionSetPowerSleepTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
