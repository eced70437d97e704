#pragma once

#include <cstdint>
#include <string>

// One battery of the machine, as BatteryInfo found and read it.
struct BatteryItem {
  std::string device;
  uint32_t fullChargedCapacity = 0;
  uint32_t designedCapacity = 0;
  // 0 until the battery's status was read.
  uint32_t remainingCapacity = 0;
};
