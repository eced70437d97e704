#include "platform/linux/LinuxMachinePower.h"

#include "platform/MachineControl.h"
#include "platform/linux/RunCommand.h"

namespace platform {

namespace {
const char* const kSystemctl = "/usr/bin/systemctl";
}

bool LinuxMachinePower::Reboot() {
  bool result = false;
  if (!MachineControl::ShouldAct("reboot", result)) return result;
  return RunCommand({kSystemctl, "reboot"}) == 0;
}

bool LinuxMachinePower::PowerOff() {
  bool result = false;
  if (!MachineControl::ShouldAct("poweroff", result)) return result;
  return RunCommand({kSystemctl, "poweroff"}) == 0;
}

}  // namespace platform
