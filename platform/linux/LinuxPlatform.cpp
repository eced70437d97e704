#include "platform/linux/LinuxPlatform.h"

#include "platform/Platform.h"
#include "platform/SysfsPowerSupply.h"
#include "platform/linux/LinuxMachinePower.h"
#include "platform/linux/X11InputBlocker.h"

namespace platform {

void InstallLinuxPlatform() {
  static LinuxMachinePower machinePower;
  Install<IMachinePower>(&machinePower);
  static X11InputBlocker inputBlocker;
  Install<IInputBlocker>(&inputBlocker);
  static SysfsPowerSupply powerSupply("/sys/class/power_supply");
  Install<IPowerSupply>(&powerSupply);
}

}  // namespace platform
