#pragma once

#include "harness/actions/ActionGetTimeout.h"

// Answers the disk spin-down time-out of the active power scheme on AC power.
class ActionGetPowerDiskTimeout : public ActionGetTimeout {
 public:
  ActionGetPowerDiskTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
