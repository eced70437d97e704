#pragma once

#include <string>

#include "platform/IMachinePower.h"

namespace platform {

// Reboot and power off through systemd, honouring VANTORA_MACHINE_CONTROL.
class LinuxMachinePower : public IMachinePower {
 public:
  bool Reboot() override;
  bool PowerOff() override;
  std::string LastRefusal() const override { return refusal_; }

 private:
  // Runs systemctl with `verb` unless the machine-control switch says
  // otherwise; keeps the reason of a refusal.
  bool Ask(const char* verb);

  std::string refusal_;
};

}  // namespace platform
