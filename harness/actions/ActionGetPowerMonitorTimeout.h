#pragma once

#include "harness/actions/ActionGetTimeout.h"

// Answers the display time-out of the active power scheme on AC power.
class ActionGetPowerMonitorTimeout : public ActionGetTimeout {
 public:
  ActionGetPowerMonitorTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
