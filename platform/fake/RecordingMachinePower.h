#pragma once

#include <string>
#include <vector>

#include "platform/IMachinePower.h"

namespace platform {

// Records each call ("reboot", "poweroff") and answers with `result`.
class RecordingMachinePower : public IMachinePower {
 public:
  bool Reboot() override {
    calls.push_back("reboot");
    return result;
  }
  bool PowerOff() override {
    calls.push_back("poweroff");
    return result;
  }

  std::vector<std::string> calls;
  bool result = true;
};

}  // namespace platform
