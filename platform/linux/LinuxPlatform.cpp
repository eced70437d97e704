#include "platform/linux/LinuxPlatform.h"

#include "platform/Platform.h"
#include "platform/linux/LinuxMachinePower.h"

namespace platform {

void InstallLinuxPlatform() {
  static LinuxMachinePower machinePower;
  Install<IMachinePower>(&machinePower);
}

}  // namespace platform
