#pragma once

#include "harness/actions/ActionSetTimeout.h"

// Changes the display time-out of the active power scheme on AC power and
// leaves its other time-outs as they are.
class ActionSetPowerMonitorTimeout : public ActionSetTimeout {
 public:
  ActionSetPowerMonitorTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
