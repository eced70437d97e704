#pragma once

#include <vector>

#include "platform/IScreenSaver.h"

namespace platform {

// A session's screen saver held in `timeout`. Every SetTimeout is recorded;
// `reachable` false makes both calls fail as without a display.
class RecordingScreenSaver : public IScreenSaver {
 public:
  bool GetTimeout(int& seconds) override {
    if (!reachable) return false;
    seconds = timeout;
    return true;
  }
  bool SetTimeout(int seconds) override {
    sets.push_back(seconds);
    if (!reachable || seconds < 0 || seconds > kMaxTimeout) return false;
    timeout = seconds;
    return true;
  }

  int timeout = 600;
  bool reachable = true;
  std::vector<int> sets;
};

}  // namespace platform
