#pragma once

#include "harness/actions/ActionSetTimeout.h"

// Changes the disk spin-down time-out of the active power scheme on AC power and
// leaves its other time-outs as they are.
class ActionSetPowerDiskTimeout : public ActionSetTimeout {
 public:
  ActionSetPowerDiskTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
