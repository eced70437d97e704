#include "platform/linux/LinuxPlatform.h"

#include "platform/Platform.h"
#include "platform/ProcessLauncher.h"
#include "platform/SteadyClock.h"
#include "platform/linux/LinuxMachinePower.h"

namespace platform {

void InstallLinuxPlatform() {
  static LinuxMachinePower machinePower;
  Install<IMachinePower>(&machinePower);
  static ProcessLauncher processLauncher;
  Install<IProcessLauncher>(&processLauncher);
  static SteadyClock steadyClock;
  Install<ISteadyClock>(&steadyClock);
}

}  // namespace platform
