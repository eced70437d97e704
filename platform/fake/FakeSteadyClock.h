#pragma once

#include <algorithm>

#include "platform/ISteadyClock.h"

namespace platform {

// A clock that moves only when the test says so.
class FakeSteadyClock : public ISteadyClock {
 public:
  std::chrono::steady_clock::time_point Now() const override { return now_; }
  // Timers of a waiter wake often: the wait ends soon after a step the test
  // takes, never through real time going by.
  std::chrono::milliseconds WakeAfter(std::chrono::milliseconds span) const override {
    return std::min(span, std::chrono::milliseconds(5));
  }

  // A steady clock never goes back, so a negative step is ignored.
  void Advance(std::chrono::milliseconds step) {
    if (step.count() > 0) now_ += step;
  }

 private:
  std::chrono::steady_clock::time_point now_{};
};

}  // namespace platform
