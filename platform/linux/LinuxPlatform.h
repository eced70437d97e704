#pragma once

namespace platform {

// Installs the real Linux implementation of every platform interface. Called
// once by each program at start; the implementations live until the end of
// the process.
void InstallLinuxPlatform();

}  // namespace platform
