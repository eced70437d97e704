/*
 * Checks the sysfs power-supply reader against small trees written under a temporary folder. It
 * covers which entries are listed as machine batteries, their designed and full capacities, and
 * the remaining charge and line state from a status query. It also covers the overall mains
 * status. A missing folder counts as no batteries, a folder that can't be listed fails, and bad
 * numbers read as zero.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/SysfsPowerSupply.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::AcLineStatus;
using platform::BatteryDevice;
using platform::SysfsPowerSupply;
using testing_support::TempBenchmarkDir;

// Files below the power-supply folder, relative path to content.
using Tree = std::map<std::string, std::string>;

// One tree and what it should give. The first* fields are checked only on the first listed
// battery, and only when one is listed.
struct Case {
  const char* name;
  Tree tree;
  bool listed;
  std::vector<std::string> batteries;
  uint32_t firstDesigned;
  uint32_t firstFull;
  uint32_t firstRemaining;
  bool firstOnLine;
  AcLineStatus line;
};

// Energy values come back divided by 1000: 60000000 in energy_full_design is expected as 60000.
const Tree kLaptopOnBattery = {
    {"AC/type", "Mains\n"},          {"AC/online", "0\n"},
    {"BAT0/type", "Battery\n"},      {"BAT0/present", "1\n"},
    {"BAT0/status", "Discharging\n"}, {"BAT0/energy_full_design", "60000000\n"},
    {"BAT0/energy_full", "50000000\n"}, {"BAT0/energy_now", "45000000\n"}};

TEST(SysfsPowerSupplyTest, ListsSystemBatteriesAndTheMainsLine) {
  Tree onMains = kLaptopOnBattery;
  onMains["AC/online"] = "1\n";
  onMains["BAT0/status"] = "Charging\n";
  // With no AC entry the line is Unknown. The charge_* files are used in place of energy_* with
  // the same scaling, so 4000000 becomes 4000.
  Tree chargeOnly = {{"BAT1/type", "Battery\n"},
                     {"BAT1/charge_full_design", "4000000\n"},
                     {"BAT1/charge_full", "3000000\n"},
                     {"BAT1/charge_now", "1500000\n"},
                     {"BAT1/status", "Discharging\n"}};
  // A battery of Device scope and one with present 0 are both left out, so the list succeeds yet
  // stays empty.
  Tree notMachineBatteries = {{"hidpp_battery_0/type", "Battery\n"},
                              {"hidpp_battery_0/scope", "Device\n"},
                              {"hidpp_battery_0/energy_now", "1000\n"},
                              {"BAT1/type", "Battery\n"},
                              {"BAT1/present", "0\n"}};
  // An online USB supply counts as the mains being online, even with no battery.
  Tree usbCharger = {{"ucsi-source-psy-USBC000:001/type", "USB\n"},
                     {"ucsi-source-psy-USBC000:001/online", "1\n"}};
  const Case cases[] = {
      {"laptop on battery", kLaptopOnBattery, true, {"BAT0"}, 60000, 50000, 45000, false,
       AcLineStatus::Offline},
      {"laptop on mains", onMains, true, {"BAT0"}, 60000, 50000, 45000, true, AcLineStatus::Online},
      {"charge units, no mains entry, draining", chargeOnly, true, {"BAT1"}, 4000, 3000, 1500, false,
       AcLineStatus::Unknown},
      {"mouse battery and empty bay", notMachineBatteries, true, {}, 0, 0, 0, false,
       AcLineStatus::Unknown},
      {"USB-C charger", usbCharger, true, {}, 0, 0, 0, false, AcLineStatus::Online},
  };
  for (const Case& c : cases) {
    TempBenchmarkDir dir;
    for (const auto& [path, content] : c.tree) ASSERT_TRUE(dir.WriteFile("ps/" + path, content));
    SysfsPowerSupply supply(dir.File("ps"));
    std::vector<BatteryDevice> batteries;
    ASSERT_EQ(supply.ListBatteries(batteries), c.listed) << c.name;
    std::vector<std::string> names;
    for (const BatteryDevice& battery : batteries) names.push_back(battery.name);
    EXPECT_EQ(names, c.batteries) << c.name;
    EXPECT_EQ(supply.GetAcLineStatus(), c.line) << c.name;
    if (batteries.empty()) continue;
    EXPECT_EQ(batteries[0].designedCapacity, c.firstDesigned) << c.name;
    EXPECT_EQ(batteries[0].fullChargedCapacity, c.firstFull) << c.name;
    uint32_t remaining = 0;
    // Starts as the opposite of the expected value, so the check fails unless the query writes it.
    bool onLine = !c.firstOnLine;
    ASSERT_TRUE(supply.QueryBatteryStatus(batteries[0], remaining, onLine)) << c.name;
    EXPECT_EQ(remaining, c.firstRemaining) << c.name;
    EXPECT_EQ(onLine, c.firstOnLine) << c.name;
  }
}

TEST(SysfsPowerSupplyTest, MissingFolderIsAMachineWithoutBatteries) {
  TempBenchmarkDir dir;
  SysfsPowerSupply supply(dir.File("no-such-folder"));
  // Starts with a stale entry to show that a successful list replaces the vector's contents.
  std::vector<BatteryDevice> batteries{{"stale", 1, 1}};
  EXPECT_TRUE(supply.ListBatteries(batteries));
  EXPECT_TRUE(batteries.empty());
  EXPECT_EQ(supply.GetAcLineStatus(), AcLineStatus::Unknown);
}

TEST(SysfsPowerSupplyTest, UnlistableFolderFailsTheList) {
  TempBenchmarkDir dir;
  // A plain file at the folder's path makes listing fail, unlike a missing folder.
  ASSERT_TRUE(dir.WriteFile("ps", "a file where a folder belongs"));
  SysfsPowerSupply supply(dir.File("ps"));
  std::vector<BatteryDevice> batteries;
  EXPECT_FALSE(supply.ListBatteries(batteries));
}

TEST(SysfsPowerSupplyTest, BatteryThatVanishedCannotBeQueried) {
  TempBenchmarkDir dir;
  SysfsPowerSupply supply(dir.File("ps"));
  uint32_t remaining = 7;
  bool onLine = true;
  // Queried with no folder at all, the call fails and leaves remaining unchanged.
  EXPECT_FALSE(supply.QueryBatteryStatus({"BAT0", 1, 1}, remaining, onLine));
  EXPECT_EQ(remaining, 7u);
}

TEST(SysfsPowerSupplyTest, MalformedNumbersReadAsUnknown) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("ps/BAT0/type", "Battery\n"));
  // BAT0 has no present file and is still listed. A negative, a non-numeric and an over-range
  // number each read as 0.
  ASSERT_TRUE(dir.WriteFile("ps/BAT0/energy_full", "-5\n"));
  ASSERT_TRUE(dir.WriteFile("ps/BAT0/energy_full_design", "lots\n"));
  ASSERT_TRUE(dir.WriteFile("ps/BAT0/energy_now", "99999999999999999999999\n"));
  SysfsPowerSupply supply(dir.File("ps"));
  std::vector<BatteryDevice> batteries;
  ASSERT_TRUE(supply.ListBatteries(batteries));
  ASSERT_EQ(batteries.size(), 1u);
  EXPECT_EQ(batteries[0].fullChargedCapacity, 0u);
  EXPECT_EQ(batteries[0].designedCapacity, 0u);
  uint32_t remaining = 0;
  bool onLine = false;
  // The over-range energy_now makes the status query fail instead of reporting 0.
  EXPECT_FALSE(supply.QueryBatteryStatus(batteries[0], remaining, onLine));
}

}  // namespace
