#pragma once

namespace platform {

// The operating system's version as the version-dependent paths see it. This
// system always reports Windows 6.1: the settings reached through the
// platform layer behave like that generation's, so its paths are the ones
// that run.
struct OsVersion {
  int major = 6;
  int minor = 1;
};

OsVersion GetOsVersion();

// Major version 6, whatever the minor one.
bool IsWindowsVersion6();
// Version 6.0.
bool IsWindowsVista();
// Version 6.1.
bool IsWindows7();

}  // namespace platform
