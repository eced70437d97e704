#pragma once

#include "harness/ActionNormal.h"

// The sleep request: answers, and once the answer is out and the channel
// closed, suspends the machine with a timer that wakes it again. The harness
// reconnects after the wake-up; a sleep that fails is only logged, the
// request having been answered already. A wake time that is not a whole
// number of seconds from 1 up, or none at all, is refused the same way: the
// machine would sleep until someone woke it, and a remote controller would
// lose the harness.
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
  // The "time" text when it was no whole number, for the refusal.
  wxString badWakeTime_;
};
