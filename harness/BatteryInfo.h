#pragma once

#include <cstdint>
#include <vector>

#include "harness/BatteryItem.h"

// The machine's batteries and whether it runs on AC power, read through the
// installed power-supply platform interface. Each user builds its own, calls
// Refresh and reads the values; none is shared.
class BatteryInfo {
 public:
  BatteryInfo() = default;
  BatteryInfo(const BatteryInfo&) = delete;
  BatteryInfo& operator=(const BatteryInfo&) = delete;

  // Rebuilds the battery list with capacities; totals back to 0.
  void Enumerate();
  // Enumerates, then reads every battery's remaining capacity and the power
  // source. False when the list cannot be obtained or holds no battery.
  bool Refresh();

  // Index 0: all batteries together; index i from 1: battery i. The caller
  // keeps i within the battery count. 0 when the full-charged capacity is 0.
  double GetChargeRatio(int index) const;
  // (designed - full-charged) / designed; 0 when that is negative or the
  // designed capacity is unknown.
  double GetWearRatio(int index) const;

  bool IsEnumerated() const { return enumerated_; }
  bool HasBattery() const { return hasBattery_; }
  bool IsOnAC() const { return onAC_; }
  void SetOnAC(bool onAC) { onAC_ = onAC; }
  int GetBatteryCount() const { return static_cast<int>(batteries_.size()); }
  // The sum of the full-charged capacities. While it is 0 the overall charge
  // ratio says nothing: a battery that does not tell its capacity reads as
  // empty.
  uint32_t GetTotalFullCharged() const { return totalFullCharged_; }

 private:
  std::vector<BatteryItem> batteries_;
  bool enumerated_ = false;
  bool hasBattery_ = false;
  bool onAC_ = true;
  uint32_t totalRemaining_ = 0;
  uint32_t totalFullCharged_ = 0;
  uint32_t totalDesigned_ = 0;
};
