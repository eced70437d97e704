#pragma once

#include "platform/SysfsManagementQuery.h"

namespace platform {

// The machine's interface addresses as the kernel reports them now, IPv4
// before IPv6 for each interface. Empty when they cannot be read.
InterfaceAddresses ReadInterfaceAddresses();

}  // namespace platform
