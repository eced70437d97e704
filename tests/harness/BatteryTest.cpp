#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/ErrorTable.h"
#include "harness/BatteryInfo.h"
#include "platform/dbus/LogindSuspendNotices.h"
#include "platform/fake/RecordingMachineSleep.h"
#include "tests/support/PrivateBus.h"
#include "tests/harness/HarnessFixture.h"
#include "tests/harness/TestActions.h"

namespace harness_testing {
namespace {

// Battery capacities in mWh as the folder gives them (uWh), and the mains.
struct Battery {
  // The folder name below power_supply, such as BAT0; the folder holds that battery's files.
  const char* name;
  // designed, full and now are in mWh; AddBattery multiplies each by 1000 when writing, so 60000
  // is written as "60000000".
  long designed;
  long full;
  long now;
};

class BatteryTest : public HarnessFixture {
 public:
  // Writes the files one battery folder needs: the type, a status chosen by `discharging`, and the
  // three energy values. Calling it twice with the same name overwrites that battery.
  void AddBattery(const Battery& battery, bool discharging) {
    const std::string folder = std::string(battery.name) + "/";
    WritePowerSupply(folder + "type", "Battery\n");
    WritePowerSupply(folder + "status", discharging ? "Discharging\n" : "Charging\n");
    WritePowerSupply(folder + "energy_full_design", std::to_string(battery.designed * 1000) + "\n");
    WritePowerSupply(folder + "energy_full", std::to_string(battery.full * 1000) + "\n");
    WritePowerSupply(folder + "energy_now", std::to_string(battery.now * 1000) + "\n");
  }
  // Adds a mains supply in the folder AC, whose online file reads "1" or "0".
  void SetMains(bool online) {
    WritePowerSupply("AC/type", "Mains\n");
    WritePowerSupply("AC/online", online ? "1\n" : "0\n");
  }
  // The power-supply folder replaced by a file: the list cannot be read.
  void BreakPowerSupply() { ASSERT_TRUE(benchmarkDir_.WriteFile("power_supply", "not a folder")); }

  // A null `batteryRun` leaves the key out, which is not the same as "false". In the status cases
  // a desktop answers 0 without the key and 1016 with "true".
  MessageData BatteryRequest(const char* batteryRun) {
    MessageData request(BATTERY_STATUS_REQUEST);
    if (batteryRun != nullptr) request.SetString("batteryrun", batteryRun);
    return request;
  }
};

// BAT0: 45000 of 50000 gives charge 0.9, and (60000 - 50000) / 60000 gives wear 1/6. BAT1 is full
// above its design, so its wear is 0. Index 0 combines both batteries from sums: charge (45000 +
// 5000) / (50000 + 45000), wear (100000 - 95000) / 100000 = 0.05. That is not the mean of 1/6 and
// 0.
TEST_F(BatteryTest, ChargeAndWearOfOneAndTwoBatteries) {
  AddBattery({"BAT0", 60000, 50000, 45000}, false);
  AddBattery({"BAT1", 40000, 45000, 5000}, false);
  BatteryInfo info;
  ASSERT_TRUE(info.Refresh());
  ASSERT_EQ(info.GetBatteryCount(), 2);
  EXPECT_TRUE(info.HasBattery());
  EXPECT_DOUBLE_EQ(info.GetChargeRatio(1), 0.9);
  EXPECT_DOUBLE_EQ(info.GetChargeRatio(2), 5000.0 / 45000.0);
  // The ratio of the sums, not the mean of the ratios.
  EXPECT_DOUBLE_EQ(info.GetChargeRatio(0), 50000.0 / 95000.0);
  EXPECT_NEAR(info.GetWearRatio(1), 1.0 / 6.0, 1e-12);
  EXPECT_TRUE(log_.Contains("****** 60000.00 - 50000.00 / 60000.00")) << log_.Dump();
  // Full-charged above designed is no wear.
  EXPECT_EQ(info.GetWearRatio(2), 0.0);
  EXPECT_NEAR(info.GetWearRatio(0), 5000.0 / 100000.0, 1e-12);
  EXPECT_TRUE(log_.Contains("Battery Wear: 100000.00 - 95000.00 / 100000.00")) << log_.Dump();
}

// With no folder written, Refresh reports no battery, yet the list still counts as enumerated. A
// desktop counts as on AC, and both ratios are 0.
TEST_F(BatteryTest, DesktopHasNoBatteryAndStaysOnAC) {
  BatteryInfo info;
  EXPECT_FALSE(info.Refresh());
  EXPECT_TRUE(info.IsEnumerated());
  EXPECT_FALSE(info.HasBattery());
  EXPECT_TRUE(info.IsOnAC());
  EXPECT_EQ(info.GetChargeRatio(0), 0.0);
  EXPECT_EQ(info.GetWearRatio(0), 0.0);
}

// Each case writes its own folder and sends one battery-status request. It then checks the four
// strings of the answer: the charge as printed with six decimals, mains, battery presence and
// status. The two notebook cases on mains differ only in the batteryrun flag, and only the battery
// run is answered with 1016.
TEST_F(BatteryTest, BatteryStatusAnswers) {
  struct Case {
    const char* name;
    std::function<void(BatteryTest&)> setUp;
    const char* batteryRun;
    const char* percent;
    const char* plugged;
    const char* battery;
    const char* status;
  } cases[] = {
      {"desktop without power-supply folder", [](BatteryTest&) {}, nullptr, "0.000000", "true", "false",
       "0"},
      {"desktop in a battery run", [](BatteryTest&) {}, "true", "0.000000", "true", "false", "1016"},
      {"notebook on battery", [](BatteryTest& t) { t.AddBattery({"BAT0", 60000, 50000, 45000}, true);
                                                     t.SetMains(false); },
       "true", "0.900000", "false", "true", "0"},
      {"notebook on mains, not a battery run",
       [](BatteryTest& t) { t.AddBattery({"BAT0", 60000, 50000, 45000}, false); t.SetMains(true); },
       "false", "0.900000", "true", "true", "0"},
      {"notebook on mains in a battery run",
       [](BatteryTest& t) { t.AddBattery({"BAT0", 60000, 50000, 45000}, false); t.SetMains(true); },
       "true", "0.900000", "true", "true", "1016"},
      {"list cannot be read", [](BatteryTest& t) { t.BreakPowerSupply(); }, nullptr, "0.000000", "true",
       "false", "1015"},
  };
  // Removing the folder returns each round to the desktop state before the case's setUp writes
  // anything.
  for (const Case& c : cases) {
    std::filesystem::remove_all(benchmarkDir_.File("power_supply"));
    c.setUp(*this);
    // Clearing the records lets Find return this round's answer and not an earlier one.
    received_.clear();
    SendToHarness(BatteryRequest(c.batteryRun));
    ASSERT_TRUE(WaitForRecord(BATTERY_STATUS_REQUEST)) << c.name;
    const MessageData* answer = Find(BATTERY_STATUS_REQUEST);
    EXPECT_EQ(Text(answer, "percent"), c.percent) << c.name;
    EXPECT_EQ(Text(answer, "plugged"), c.plugged) << c.name;
    EXPECT_EQ(Text(answer, "battery"), c.battery) << c.name;
    EXPECT_EQ(Text(answer, "status"), c.status) << c.name;
  }
}

// With an action running, a battery request that hits a problem fails that action, which is
// answered with the error's status and its message from ErrorTable. The mains case writes no
// folder: a desktop counts as on AC, so a battery run there is refused.
TEST_F(BatteryTest, BatteryProblemsFailAndHaltTheRunningAction) {
  struct Case {
    const char* name;
    bool breakList;
    int status;
  } cases[] = {{"list cannot be read", true, ERROR_BATTERY_STATUS},
               {"mains during a battery run", false, ERROR_AC_POWER}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(benchmarkDir_.File("power_supply"));
    if (c.breakList) BreakPowerSupply();
    received_.clear();
    // The pending action gives the battery problem something to fail; it answers only once the
    // harness ends it.
    ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_SCENARIO)))
        << c.name;
    SendToHarness(BatteryRequest(c.breakList ? nullptr : "true"));
    ASSERT_TRUE(WaitForRecord(0x2005)) << c.name;
    EXPECT_EQ(Text(Find(0x2005), "status"), std::to_string(c.status)) << c.name;
    EXPECT_EQ(Text(Find(0x2005), "errormessage"), ErrorTable().GetMessage(c.status).utf8_string())
        << c.name;
    // The battery request itself is still answered alongside the failed action.
    EXPECT_NE(Find(BATTERY_STATUS_REQUEST), nullptr) << c.name;
  }
}

// A null power-supply service is answered with the same status 1015 as the case whose folder
// cannot be read.
TEST_F(BatteryTest, NoPowerSupplyInstalledIsAFailedList) {
  platform::IPowerSupply* none = nullptr;
  platform::Install<platform::IPowerSupply>(none);
  SendToHarness(BatteryRequest(nullptr));
  ASSERT_TRUE(WaitForRecord(BATTERY_STATUS_REQUEST));
  EXPECT_EQ(Text(Find(BATTERY_STATUS_REQUEST), "status"), "1015");
}

// How a notice reaches the harness: the login manager's PrepareForSleep on
// the message bus, as the programs hear it, or the standby broadcast that
// only the older power interface knew.
enum class Notice { Suspend, Resume, Standby };

// A private message bus with the login manager's stand-in on it, and the
// harness's notices read from there.
class SuspendNoticeTest : public BatteryTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.IsRunning());
    ASSERT_TRUE(login_.IsReady());
  }
  // A harness subscribes to the notices: it goes first.
  void TearDown() override { harness_.reset(); }
  void Announce(Notice notice) {
    if (notice == Notice::Standby)
      harness_->OnPowerBroadcast(PBT_APMSTANDBY);
    else
      ASSERT_TRUE(login_.Announce(notice == Notice::Suspend));
  }

  // Declared before notices_ and login_, which are built from its address. Reordering these
  // members would hand them an address from a bus that is not constructed yet.
  testing_support::PrivateBus bus_;
  platform::LogindSuspendNotices notices_{bus_.Address()};
  // Installs notices_ for harnesses created while this guard lives. The base fixture's first
  // harness is created before these members exist, so the tests wire a new one.
  platform::ScopedPlatform<platform::ISuspendNotices> noticesGuard_{notices_};
  testing_support::LoginManagerStandIn login_{bus_.Address()};
};

// Battery folders with a charge of 6 % (3000 of 50000) lead to a power-off, while 80 % or an
// unknown zero capacity only fail the running action. An empty status means the harness shuts down
// without answering, and null means a resume that touches nothing. A failed power-off falls back
// to answering the action.
TEST_F(SuspendNoticeTest, NoticesFromTheBus) {
  struct Case {
    const char* name;
    std::function<void(BatteryTest&)> setUp;
    Notice notice;
    bool powerOffWorks;
    std::vector<std::string> machineCalls;
    // The status the running action is answered with; empty: no answer.
    const char* answeredStatus;
  } cases[] = {
      {"suspend on mains", [](BatteryTest& t) { t.SetMains(true); }, Notice::Suspend, true, {}, "1017"},
      {"standby on a healthy battery",
       [](BatteryTest& t) { t.AddBattery({"BAT0", 60000, 50000, 40000}, true); }, Notice::Standby, true, {},
       "1017"},
      {"suspend at 6 %", [](BatteryTest& t) { t.AddBattery({"BAT0", 60000, 50000, 3000}, true); },
       Notice::Suspend, true, {"poweroff"}, ""},
      {"suspend at 6 %, power-off fails",
       [](BatteryTest& t) { t.AddBattery({"BAT0", 60000, 50000, 3000}, true); }, Notice::Suspend, false,
       {"poweroff"}, "1017"},
      {"battery without a known capacity",
       [](BatteryTest& t) { t.AddBattery({"BAT0", 0, 0, 0}, true); }, Notice::Suspend, true, {}, "1017"},
      {"resume notice", [](BatteryTest& t) { t.SetMains(true); }, Notice::Resume, true, {}, nullptr},
  };
  // Outlives each round's harness, which halts its action when destroyed.
  int halts = 0;
  for (const Case& c : cases) {
    std::filesystem::remove_all(benchmarkDir_.File("power_supply"));
    c.setUp(*this);
    machine_.calls.clear();
    machine_.result = c.powerOffWorks;
    // A fresh harness each round subscribes while notices_ is installed and starts without the
    // previous round's state.
    WireNewHarness();
    received_.clear();
    log_.Clear();
    halts = 0;
    ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_SCENARIO, &halts)))
        << c.name;
    Announce(c.notice);
    // Each branch waits for the effect its case expects before the resume below is used as an
    // ordering marker.
    if (c.answeredStatus == nullptr) {
      ASSERT_TRUE(testing_support::RunLoopUntil(
          [&] { return log_.Contains("Harness::OnSuspendNotice: system resumed operation"); }))
          << c.name << log_.Dump();
    } else if (*c.answeredStatus == '\0') {
      ASSERT_TRUE(testing_support::RunLoopUntil([&] { return harness_->IsShuttingDown(); })) << c.name;
    } else {
      ASSERT_TRUE(WaitForRecord(0x2005)) << c.name;
    }
    // The login manager's resume, sent after, arrives after anything the
    // notice led to.
    log_.Clear();
    // This resume is sent to every case, including the resume case, so the wait below always has a
    // later notice to see.
    ASSERT_TRUE(login_.Announce(false)) << c.name;
    ASSERT_TRUE(testing_support::RunLoopUntil(
        [&] { return log_.Contains("Harness::OnSuspendNotice: system resumed operation"); }))
        << c.name << log_.Dump();
    // Lets whatever that resume and the earlier notice sent reach the controller before the counts
    // are checked.
    AwaitHandled();
    EXPECT_EQ(machine_.calls, c.machineCalls) << c.name;
    if (c.answeredStatus == nullptr) {
      EXPECT_EQ(halts, 0) << c.name;
      EXPECT_EQ(CountOf(0x2005), 0) << c.name;
    } else if (*c.answeredStatus == '\0') {
      EXPECT_EQ(halts, 1) << c.name;
      EXPECT_EQ(CountOf(0x2005), 0) << c.name;
    } else {
      EXPECT_EQ(halts, 1) << c.name;
      EXPECT_EQ(CountOf(0x2005), 1) << c.name;
      EXPECT_EQ(Text(Find(0x2005), "status"), c.answeredStatus) << c.name;
      EXPECT_EQ(Text(Find(0x2005), "errormessage"),
                "Error - system went to sleep during battery run")
          << c.name;
    }
  }
  // The last harness is destroyed here, while `halts` is still alive, because destroying it halts
  // its action.
  harness_.reset();
}

// The harness holds the login manager's delay lock: the machine sleeps only
// once the running step is answered, and the lock is taken again after the
// wake-up.
TEST_F(SuspendNoticeTest, TheSuspendWaitsUntilTheStepIsAnswered) {
  // Being on mains keeps the battery checks from failing the action before the suspend does.
  SetMains(true);
  WireNewHarness();
  // A newly wired harness takes a delay lock from the login manager; the first "inhibit sleep
  // delay" shows it was taken.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return login_.Said("inhibit sleep delay") == 1; }));
  EXPECT_TRUE(notices_.HoldsDelayLock());
  ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_SCENARIO)));
  ASSERT_TRUE(login_.Announce(true));
  bool answeredFirst = false;
  ASSERT_TRUE(testing_support::RunLoopUntil([&] {
    if (login_.Said("released") == 0) return false;
    // At the moment of release the answer may still be queued on the controller end and not yet
    // read into received_, so either counts.
    answeredFirst = Find(0x2005) != nullptr || controllerEnd_->HasData(0);
    return true;
  }));
  EXPECT_TRUE(answeredFirst);
  EXPECT_FALSE(notices_.HoldsDelayLock());
  ASSERT_TRUE(WaitForRecord(0x2005));
  EXPECT_EQ(Text(Find(0x2005), "status"), "1017");

  // After the wake-up the lock is taken a second time, and it was released only once in between.
  ASSERT_TRUE(login_.Announce(false));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return login_.Said("inhibit sleep delay") == 2; }));
  EXPECT_EQ(login_.Said("released"), 1);
}

// The harness's own sleep request lets go of the lock before it suspends:
// its main thread waits for the wake-up and could not hand it back.
TEST_F(SuspendNoticeTest, AnOwnSleepIsNotHeldUp) {
  // Records the sleep calls, and onSuspend sees the lock at the instant of suspending.
  platform::RecordingMachineSleep sleep;
  platform::ScopedPlatform<platform::IMachineSleep> sleepGuard(sleep);
  // Starts true, so a suspend that never calls onSuspend fails the check below.
  bool heldAtSuspend = true;
  sleep.onSuspend = [&] { heldAtSuspend = notices_.HoldsDelayLock(); };
  WireNewHarness();
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return login_.Said("inhibit sleep delay") == 1; }));
  MessageData request(REQUEST_SLEEP);
  request.SetLong("time", 60);
  SendToHarness(request);
  // Waits for the record the sleep request is answered with, then for the harness to become idle,
  // before reading the calls.
  ASSERT_TRUE(WaitForRecord(0x2003));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); }));
  EXPECT_EQ(sleep.calls, (std::vector<std::string>{"suspend 60", "keepawake"}));
  EXPECT_FALSE(heldAtSuspend);
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return login_.Said("released") == 1; }));
  // The wake-up's notice takes it again.
  ASSERT_TRUE(login_.Announce(false));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return login_.Said("inhibit sleep delay") == 2; }));
  harness_.reset();
}

// Anyone on a bus may send a signal of that name; only the login manager's
// counts.
TEST_F(SuspendNoticeTest, ANoticeFromAnImpostorIsIgnored) {
  testing_support::LoginManagerStandIn impostor(bus_.Address(), false);
  ASSERT_TRUE(impostor.IsReady());
  SetMains(true);
  WireNewHarness();
  int halts = 0;
  ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_SCENARIO, &halts)));
  ASSERT_TRUE(impostor.Announce(true));
  // The real one's resume, sent after, arrives after: the impostor's notice
  // had its chance to be handled first.
  ASSERT_TRUE(login_.Announce(false));
  ASSERT_TRUE(testing_support::RunLoopUntil(
      [&] { return log_.Contains("Harness::OnSuspendNotice: system resumed operation"); }))
      << log_.Dump();
  AwaitHandled();
  // No halt and no action answer: the impostor's suspend changed nothing.
  EXPECT_EQ(halts, 0);
  EXPECT_EQ(CountOf(0x2005), 0);
  harness_.reset();
}

// A machine without a system bus (a container, CI) runs on without
// notices, after one warning however many harnesses it makes.
class NoBusTest : public BatteryTest {
 protected:
  void TearDown() override { harness_.reset(); }

  // A bus address in the temporary root that nothing listens on, so connecting fails.
  platform::LogindSuspendNotices notices_{"unix:path=" + benchmarkDir_.File("no-bus")};
  platform::ScopedPlatform<platform::ISuspendNotices> guard_{notices_};
};

// Two harnesses are wired, yet the warning is logged only once, and requests are still answered.
TEST_F(NoBusTest, OneWarningAndTheHarnessWorks) {
  WireNewHarness();
  WireNewHarness();
  EXPECT_FALSE(notices_.IsListening());
  EXPECT_EQ(log_.Count("suspend and resume notices are not heard"), 1) << log_.Dump();
  SetMains(true);
  SendToHarness(BatteryRequest("false"));
  ASSERT_TRUE(WaitForRecord(BATTERY_STATUS_REQUEST));
  EXPECT_EQ(Text(Find(BATTERY_STATUS_REQUEST), "status"), "0");
}

// A suspend broadcast with no running action sends nothing and calls nothing on the machine; it
// only logs.
TEST_F(BatteryTest, SuspendWithoutActionOnlyLogs) {
  harness_->OnPowerBroadcast(PBT_APMSUSPEND);
  AwaitHandled();
  EXPECT_TRUE(received_.empty());
  EXPECT_TRUE(machine_.calls.empty());
  EXPECT_TRUE(log_.Contains("Harness::OnPowerBroadcast: system is suspending operation")) << log_.Dump();
}

}  // namespace
}  // namespace harness_testing
