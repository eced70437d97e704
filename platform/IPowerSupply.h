#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One battery of the machine as found when the power supplies were listed.
// Capacities are in mWh, or in the battery's own relative units when it
// reports charge only; 0 when the battery does not say.
struct BatteryDevice {
  std::string name;
  uint32_t designedCapacity = 0;
  uint32_t fullChargedCapacity = 0;
};

enum class AcLineStatus { Offline = 0, Online = 1, Unknown = 255 };

// The machine's batteries and its mains supply. Called on the main thread.
class IPowerSupply {
 public:
  IPowerSupply() = default;
  virtual ~IPowerSupply() = default;
  IPowerSupply(const IPowerSupply&) = delete;
  IPowerSupply& operator=(const IPowerSupply&) = delete;

  // Fills `batteries` with the system batteries present, in a stable order.
  // False only when the list cannot be obtained at all; a machine without
  // batteries gives true and an empty list.
  virtual bool ListBatteries(std::vector<BatteryDevice>& batteries) = 0;

  // The battery's remaining capacity (same units as its full-charged one)
  // and whether the machine has AC power at this moment. False when the
  // battery cannot be read; the outputs are then untouched.
  virtual bool QueryBatteryStatus(const BatteryDevice& battery, uint32_t& remaining,
                                  bool& onLine) = 0;

  virtual AcLineStatus GetAcLineStatus() = 0;
};

}  // namespace platform
