#pragma once

#include "platform/IMachinePower.h"

namespace platform {

// Reboot and power off through systemd, honouring VANTORA_MACHINE_CONTROL.
class LinuxMachinePower : public IMachinePower {
 public:
  bool Reboot() override;
  bool PowerOff() override;
};

}  // namespace platform
