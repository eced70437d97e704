#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/ISteadyClock.h"

namespace platform {

// A clock that moves only when the test says so.
class FakeSteadyClock : public ISteadyClock {
 public:
  std::chrono::steady_clock::time_point Now() const override {
    reads_.fetch_add(1, std::memory_order_relaxed);
    return now_;
  }
  // Timers of a waiter wake often: the wait ends soon after a step the test
  // takes, never through real time going by.
  static constexpr std::chrono::milliseconds kLongestWake{5};
  std::chrono::milliseconds WakeAfter(std::chrono::milliseconds span) const override {
    return std::min(span, kLongestWake);
  }

  // A steady clock never goes back, so a negative step is ignored.
  void Advance(std::chrono::milliseconds step) {
    if (step.count() > 0) now_ += step;
  }
  // How often the time was read: a waiter that read it after a step has
  // seen that step.
  uint64_t Reads() const { return reads_.load(std::memory_order_relaxed); }

 private:
  std::chrono::steady_clock::time_point now_{};
  mutable std::atomic<uint64_t> reads_{0};
};

}  // namespace platform
