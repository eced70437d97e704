#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/IMachineSleep.h"

namespace platform {

// Records each call ("suspend 120", "keepawake") and answers with the
// configured results. `onSuspend`, when set, runs inside Suspend, at the
// moment the machine would go to sleep.
class RecordingMachineSleep : public IMachineSleep {
 public:
  SuspendOutcome Suspend(long wakeSeconds) override {
    calls.push_back("suspend " + std::to_string(wakeSeconds));
    if (onSuspend) onSuspend();
    return suspendOutcome;
  }
  bool KeepAwake() override {
    calls.push_back("keepawake");
    return keepAwakeResult;
  }

  std::vector<std::string> calls;
  SuspendOutcome suspendOutcome = SuspendOutcome::Woke;
  bool keepAwakeResult = true;
  std::function<void()> onSuspend;
};

}  // namespace platform
