#pragma once

#include <string>

#include "platform/IPowerSupply.h"

namespace platform {

// Reads batteries and the mains supply from a power-supply class folder laid
// out like /sys/class/power_supply: one folder per supply with "type" and,
// depending on the type, "online", "present", "scope", "status" and the
// energy_* (uWh) or charge_* (uAh) values. Nothing outside `root` is read.
//
// A missing root folder is a machine without power supplies: no battery, AC
// line unknown.
class SysfsPowerSupply : public IPowerSupply {
 public:
  explicit SysfsPowerSupply(std::string root);

  bool ListBatteries(std::vector<BatteryDevice>& batteries) override;
  bool QueryBatteryStatus(const BatteryDevice& battery, uint32_t& remaining, bool& onLine) override;
  AcLineStatus GetAcLineStatus() override;

 private:
  // The names of the supply folders below the root, sorted; false when the
  // root exists but cannot be listed.
  bool ListSupplies(std::vector<std::string>& names) const;
  bool ReadValue(const std::string& supply, const std::string& attribute, std::string& value) const;
  bool ReadNumber(const std::string& supply, const std::string& attribute, uint32_t& value) const;

  std::string root_;
};

}  // namespace platform
