/*
 * Drives the battery-condition request through the harness for a desktop, one worn battery, two
 * batteries and a battery with no capacity files, checking the answer's charge, wear and count
 * keys. Each case rebuilds the power-supply folder, clears earlier records, sends the request and
 * waits for its answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

// The battery-condition request against a power-supply folder the test lays
// out: capacities in mWh (the folder holds uWh), on mains power.
class ActionGetBatteryConditionTest : public HarnessFixture {
 public:
  // Writes one battery folder, always charging; a negative designed or full capacity leaves that
  // file out, and capacities are scaled to uWh, so 60000 is written as 60000000.
  void AddBattery(const char* name, long designed, long full, long now) {
    const std::string folder = std::string(name) + "/";
    WritePowerSupply(folder + "type", "Battery\n");
    WritePowerSupply(folder + "status", "Charging\n");
    if (designed >= 0) WritePowerSupply(folder + "energy_full_design", std::to_string(designed * 1000) + "\n");
    if (full >= 0) WritePowerSupply(folder + "energy_full", std::to_string(full * 1000) + "\n");
    WritePowerSupply(folder + "energy_now", std::to_string(now * 1000) + "\n");
  }
};

TEST_F(ActionGetBatteryConditionTest, ChargeAndWearOfEveryBattery) {
  using Keys = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    std::function<void(ActionGetBatteryConditionTest&)> setUp;
    Keys expected;
  } cases[] = {
      {"desktop",
       [](ActionGetBatteryConditionTest&) {},
       {{"status", "0"}, {"plugged", "true"}, {"battery", "false"}, {"overallpercent", "0.000000"},
        {"batterycount", "0"}, {"percent1", "<absent>"}, {"wear1", "<absent>"}}},
      {"one worn battery",
       [](ActionGetBatteryConditionTest& t) { t.AddBattery("BAT0", 60000, 50000, 45000); },
       {{"status", "0"}, {"plugged", "true"}, {"battery", "true"}, {"overallpercent", "0.900000"},
        {"batterycount", "1"}, {"percent1", "0.900000"}, {"wear1", "0.166667"},
        {"percent2", "<absent>"}}},
      // The overall charge is the ratio of the sums, not the mean of the
      // ratios; a full charge above the design is no wear.
      {"two batteries",
       [](ActionGetBatteryConditionTest& t) {
         // Worked numbers: BAT0 gives 45000/50000 = 0.9 charge and (60000 - 50000)/60000 =
         // 0.166667 wear; the overall charge is (45000 + 5000)/(50000 + 45000) = 0.526316, and
         // BAT1 charges 5000/45000 = 0.111111.
         t.AddBattery("BAT0", 60000, 50000, 45000);
         t.AddBattery("BAT1", 40000, 45000, 5000);
       },
       {{"batterycount", "2"}, {"overallpercent", "0.526316"}, {"percent1", "0.900000"},
        {"wear1", "0.166667"}, {"percent2", "0.111111"}, {"wear2", "0.000000"}}},
      {"a battery that does not tell its capacities",
       [](ActionGetBatteryConditionTest& t) { t.AddBattery("BAT0", -1, -1, 45000); },
       {{"status", "0"}, {"battery", "true"}, {"batterycount", "1"}, {"overallpercent", "0.000000"},
        {"percent1", "0.000000"}, {"wear1", "0.000000"}}},
  };
  for (const Case& c : cases) {
    // Removes the batteries of the previous case so each case sees only its own folder.
    std::filesystem::remove_all(benchmarkDir_.File("power_supply"));
    c.setUp(*this);
    received_.clear();
    SendToHarness(MessageData(REQUEST_GET_BATTERY_CONDITION));
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_GET_BATTERY_CONDITION))) << c.name;
    const MessageData* answer = Find(GetResponseId(REQUEST_GET_BATTERY_CONDITION));
    for (const auto& [key, value] : c.expected)
      EXPECT_EQ(Text(answer, key.c_str()), value) << c.name << ": " << key;
  }
  // The wear computation for BAT0 is logged with its operands; checked once after all cases have
  // run.
  EXPECT_TRUE(log_.Contains("****** 60000.00 - 50000.00 / 60000.00")) << log_.Dump();
}

}  // namespace
}  // namespace harness_testing
