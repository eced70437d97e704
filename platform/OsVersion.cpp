/*
 * Every check reads the fixed default in OsVersion, so IsWindowsVersion6 and IsWindows7 return
 * true and IsWindowsVista returns false.
 */
#include "platform/OsVersion.h"

namespace platform {

OsVersion GetOsVersion() { return OsVersion(); }

bool IsWindowsVersion6() { return GetOsVersion().major == 6; }

bool IsWindowsVista() {
  const OsVersion version = GetOsVersion();
  return version.major == 6 && version.minor == 0;
}

bool IsWindows7() {
  const OsVersion version = GetOsVersion();
  return version.major == 6 && version.minor == 1;
}

}  // namespace platform
