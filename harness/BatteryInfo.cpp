/*
 * Reads battery capacities and the power source through the installed power-supply interface.
 * Refresh enumerates the batteries again, sums their designed and full-charged capacities, and
 * queries each battery's remaining charge. The ratio getters then divide those stored figures.
 */
#include "harness/BatteryInfo.h"

#include <cmath>

#include <wx/log.h>

#include "platform/IPowerSupply.h"
#include "platform/Platform.h"

namespace {
// Guards the division: Ratio(500, 0) gives 0.0 rather than infinity when a battery reports no
// full-charged capacity.
double Ratio(uint32_t part, uint32_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}
}  // namespace

void BatteryInfo::Enumerate() {
  batteries_.clear();
  totalRemaining_ = 0;
  totalFullCharged_ = 0;
  totalDesigned_ = 0;
  platform::IPowerSupply* supply = platform::Get<platform::IPowerSupply>();
  std::vector<platform::BatteryDevice> devices;
  // A missing interface and a failed listing both leave the list empty and enumerated_ false.
  if (supply == nullptr || !supply->ListBatteries(devices)) {
    enumerated_ = false;
    return;
  }
  for (const platform::BatteryDevice& device : devices) {
    BatteryItem item;
    item.device = device.name;
    item.designedCapacity = device.designedCapacity;
    item.fullChargedCapacity = device.fullChargedCapacity;
    batteries_.push_back(item);
  }
  enumerated_ = true;
  hasBattery_ = !batteries_.empty();
}

bool BatteryInfo::Refresh() {
  Enumerate();
  // The totals are summed here, not in Enumerate, so a bare Enumerate leaves them at 0.
  if (!enumerated_ || !hasBattery_) return false;
  platform::IPowerSupply* supply = platform::Get<platform::IPowerSupply>();
  for (BatteryItem& item : batteries_) {
    totalDesigned_ += item.designedCapacity;
    totalFullCharged_ += item.fullChargedCapacity;
    platform::BatteryDevice device;
    device.name = item.device;
    device.designedCapacity = item.designedCapacity;
    device.fullChargedCapacity = item.fullChargedCapacity;
    uint32_t remaining = 0;
    // The current source is the default, so a battery whose status query fails keeps the previous
    // value; the last successful query decides onAC_.
    bool onLine = onAC_;
    if (supply != nullptr && supply->QueryBatteryStatus(device, remaining, onLine)) {
      item.remainingCapacity = remaining;
      totalRemaining_ += remaining;
      onAC_ = onLine;
    }
  }
  return true;
}

double BatteryInfo::GetChargeRatio(int index) const {
  if (index == 0) return Ratio(totalRemaining_, totalFullCharged_);
  // at() throws std::out_of_range for an index past the battery count.
  const BatteryItem& item = batteries_.at(index - 1);
  return Ratio(item.remainingCapacity, item.fullChargedCapacity);
}

double BatteryInfo::GetWearRatio(int index) const {
  double designed = 0.0;
  double fullCharged = 0.0;
  if (index == 0) {
    designed = totalDesigned_;
    fullCharged = totalFullCharged_;
    wxLogVerbose("Battery Wear: %.2f - %.2f / %.2f", designed, fullCharged, designed);
  } else {
    const BatteryItem& item = batteries_.at(index - 1);
    designed = item.designedCapacity;
    fullCharged = item.fullChargedCapacity;
    wxLogVerbose("****** %.2f - %.2f / %.2f", designed, fullCharged, designed);
  }
  // Designed 5000 and full-charged 4000 give 0.2. Designed 0 gives NaN (0/0) or negative infinity,
  // and the next line maps both to 0.
  const double wear = (designed - fullCharged) / designed;
  if (std::isnan(wear) || wear < 0.0) return 0.0;
  return wear;
}
