#pragma once

#include <chrono>

namespace platform {

// A clock that only moves forward, whatever happens to the wall-clock time:
// pauses and time-outs are measured with it, so a set-time request or a time
// step of the system never stretches or cuts them short. Cannot fail. Main
// thread only.
class ISteadyClock {
 public:
  ISteadyClock() = default;
  virtual ~ISteadyClock() = default;
  ISteadyClock(const ISteadyClock&) = delete;
  ISteadyClock& operator=(const ISteadyClock&) = delete;

  // The current instant. Only differences between instants mean anything.
  virtual std::chrono::steady_clock::time_point Now() const = 0;

  // How long a timer should run before its owner looks at this clock again
  // when it waits for `span` of this clock to go by. The system's timers run
  // with the system's clock, so that is `span` itself; a clock that moves by
  // other means asks to be looked at sooner.
  virtual std::chrono::milliseconds WakeAfter(std::chrono::milliseconds span) const { return span; }
};

}  // namespace platform
