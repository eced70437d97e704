#pragma once

#include "platform/ISteadyClock.h"

namespace platform {

// The system's monotonic clock. Harmless, so tests may use it too.
class SteadyClock : public ISteadyClock {
 public:
  std::chrono::steady_clock::time_point Now() const override;
};

}  // namespace platform
