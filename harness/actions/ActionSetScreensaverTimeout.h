#pragma once

#include "harness/actions/ActionSetTimeout.h"

// Changes the screen saver's time-out for the current session only; the
// user's saved setting stays as it is.
class ActionSetScreensaverTimeout : public ActionSetTimeout {
 public:
  ActionSetScreensaverTimeout(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;
};
