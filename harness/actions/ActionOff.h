#pragma once

#include "harness/ActionNormal.h"

// The power-off request: answers, and once the answer is out and the channel
// closed, powers the machine off.
class ActionOff : public ActionNormal {
 public:
  ActionOff(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
  void PostWork() override;
};
