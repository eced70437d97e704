#pragma once

#include "harness/actions/ActionGetTimeout.h"

// Answers the standby (idle) time-out of the active power scheme on AC power.
class ActionGetPowerSleepTimeout : public ActionGetTimeout {
 public:
  ActionGetPowerSleepTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
