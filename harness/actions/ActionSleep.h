#pragma once

#include "harness/ActionNormal.h"

// The sleep request: answers, and once the answer is out and the channel
// closed, suspends the machine with a timer that wakes it again. The harness
// reconnects after the wake-up; a sleep that fails is only logged, the
// request having been answered already.
class ActionSleep : public ActionNormal {
 public:
  ActionSleep(wxEvtHandler* owner, int completionEventId);

  // "time": seconds from the suspend to the wake-up; absent, 0.
  void ReadRequest(const MessageData& request) override;
  void DoWork() override;
  void PostWork() override;
  // Returns only after the machine woke up, and from then on keeps it and
  // its display on. Blocks the main thread all that time.
  bool Sleep();

 private:
  long wakeTime_ = 0;
};
