#pragma once

#include "harness/actions/ActionGetTimeout.h"

// Answers the screen saver's time-out of the current session.
class ActionGetScreensaverTimeout : public ActionGetTimeout {
 public:
  ActionGetScreensaverTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
