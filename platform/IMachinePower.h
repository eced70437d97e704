#pragma once

#include <string>

namespace platform {

// Taking the whole machine down. Each call returns whether the request was
// accepted by the system; a true reboot or power-off does not return for long.
// False means the machine stays up and nothing was changed. Main thread only.
class IMachinePower {
 public:
  IMachinePower() = default;
  virtual ~IMachinePower() = default;
  IMachinePower(const IMachinePower&) = delete;
  IMachinePower& operator=(const IMachinePower&) = delete;

  virtual bool Reboot() = 0;
  virtual bool PowerOff() = 0;
  // Why the system refused the last Reboot or PowerOff that returned false,
  // in its own words (UTF-8); empty when it gave no reason.
  virtual std::string LastRefusal() const { return std::string(); }
};

}  // namespace platform
