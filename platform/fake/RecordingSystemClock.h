#pragma once

#include <vector>

#include "platform/ISystemClock.h"

namespace platform {

// Records every time it is asked to set and answers like the real clock
// would for the fields (invalid: false), or false for all when `refuse`.
class RecordingSystemClock : public ISystemClock {
 public:
  bool SetSystemTime(const SystemTime& time) override {
    if (!IsValidSystemTime(time) || refuse) return false;
    settings.push_back(time);
    return true;
  }

  // The times that were accepted, in order.
  std::vector<SystemTime> settings;
  bool refuse = false;
};

}  // namespace platform
