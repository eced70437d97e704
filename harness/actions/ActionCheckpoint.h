#pragma once

#include "harness/ActionNormal.h"

// Marks a point of the run plan that a retry can start again from; the
// harness has nothing to do but answer.
class ActionCheckpoint : public ActionNormal {
 public:
  ActionCheckpoint(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
