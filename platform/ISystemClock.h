#pragma once

#include "platform/SystemTime.h"

namespace platform {

// Setting the machine's wall clock. Main thread only.
class ISystemClock {
 public:
  ISystemClock() = default;
  virtual ~ISystemClock() = default;
  ISystemClock(const ISystemClock&) = delete;
  ISystemClock& operator=(const ISystemClock&) = delete;

  // Sets the clock to `time` (UTC). False, with the clock unchanged, for a
  // time that IsValidSystemTime refuses or when the system refuses (a missing
  // privilege).
  virtual bool SetSystemTime(const SystemTime& time) = 0;
};

}  // namespace platform
