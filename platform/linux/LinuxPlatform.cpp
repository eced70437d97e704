/*
 * Creates one object for each platform interface and hands a pointer to it to Install, with the
 * interface type as the template argument. Each object is a function-local static, so it is built
 * when control first reaches its line, in the order written, and is never rebuilt by a later call.
 * The pointers therefore stay valid until the process ends. Constructor arguments, and anything a
 * constructor reads, are fixed at the first call.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/EnvironmentProxySettings.h"
#include "platform/PipeCommandRunner.h"
#include "platform/Platform.h"
#include "platform/ProcessLauncher.h"
#include "platform/RegistryStore.h"
#include "platform/SteadyClock.h"
#include "platform/SysfsGraphicsAdapters.h"
#include "platform/SysfsManagementQuery.h"
#include "platform/SysfsPowerSupply.h"
#include "platform/XdgAutostart.h"
#include "platform/dbus/LogindSuspendNotices.h"
#include "platform/SysfsTunerDevices.h"
#include "platform/linux/InterfaceAddresses.h"
#include "platform/linux/LinuxMachinePower.h"
#include "platform/linux/LinuxMachineSleep.h"
#include "platform/linux/LinuxPowerSettings.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/x11/X11DesktopComposition.h"
#include "platform/x11/X11DisplayLoss.h"
#include "platform/linux/X11InputBlocker.h"
#include "platform/linux/X11ScreenSaver.h"

namespace platform {

void InstallLinuxPlatform() {
  static LinuxMachinePower machinePower;
  Install<IMachinePower>(&machinePower);
  static LinuxMachineSleep machineSleep;
  Install<IMachineSleep>(&machineSleep);
  static ProcessLauncher processLauncher;
  Install<IProcessLauncher>(&processLauncher);
  static SteadyClock steadyClock;
  Install<ISteadyClock>(&steadyClock);
  static X11InputBlocker inputBlocker;
  Install<IInputBlocker>(&inputBlocker);
  // The power supply reader is the only object here given a full folder path; the other sysfs
  // readers get the root folder "/".
  static SysfsPowerSupply powerSupply("/sys/class/power_supply");
  Install<IPowerSupply>(&powerSupply);
  // Its constructor reads XDG_CONFIG_HOME and HOME at this point, once; later changes to those
  // variables do not move the scheme store.
  static LinuxPowerSettings powerSettings;
  Install<IPowerSettings>(&powerSettings);
  static X11ScreenSaver screenSaver;
  Install<IScreenSaver>(&screenSaver);
  // ReadInterfaceAddresses is passed as a function, not called here.
  static SysfsManagementQuery managementQuery("/", &ReadInterfaceAddresses);
  Install<IManagementQuery>(&managementQuery);
  static PipeCommandRunner commandRunner;
  Install<ICommandRunner>(&commandRunner);
  static LinuxSystemClock systemClock;
  Install<ISystemClock>(&systemClock);
  static XdgAutostart logonStart;
  Install<ILogonStart>(&logonStart);
  // UserStoreFile is evaluated only when this static is first built.
  static RegistryStore registry("/", RegistryStore::UserStoreFile());
  Install<IRegistry>(&registry);
  static SysfsGraphicsAdapters graphicsAdapters("/");
  Install<IGraphicsAdapters>(&graphicsAdapters);
  static SysfsTunerDevices tunerDevices("/");
  Install<ITunerDevices>(&tunerDevices);
  static EnvironmentProxySettings proxySettings;
  Install<IProxySettings>(&proxySettings);
  static X11DesktopComposition desktopComposition;
  Install<IDesktopComposition>(&desktopComposition);
  static X11DisplayLoss displayLoss;
  Install<IDisplayLoss>(&displayLoss);
  static LogindSuspendNotices suspendNotices;
  Install<ISuspendNotices>(&suspendNotices);
}

}  // namespace platform
