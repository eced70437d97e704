/*
 * Gives ISteadyClock readings straight from std::chrono::steady_clock.
 */
#include "platform/SteadyClock.h"

namespace platform {

std::chrono::steady_clock::time_point SteadyClock::Now() const {
  return std::chrono::steady_clock::now();
}

}  // namespace platform
