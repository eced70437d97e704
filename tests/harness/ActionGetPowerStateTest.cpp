/*
 * Tests the power-state request: immediate answers read from the power-supply folder, and the wait
 * for unplug, which polls once a second on a fake steady clock, reports each poll as a battery
 * status update and answers only once the mains is gone. The helpers split the work: Request
 * sends, StatusUpdates turns received status records into short strings, and Poll advances the
 * clock by a second and waits for the next battery update. Further tests cover a missing clock and
 * a halt during the wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/StatusEventRecord.h"
#include "platform/fake/FakeSteadyClock.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The power-state request against a power-supply folder the test lays out:
// battery capacities in mWh (the folder holds uWh) and the mains. The polls
// are paced by a clock that moves only when the test moves it.
class ActionGetPowerStateTest : public HarnessFixture {
 public:
  // Lays out one battery folder with capacities scaled to uWh; discharging picks the text of the
  // status file.
  void AddBattery(const char* name, long designed, long full, long now, bool discharging) {
    const std::string folder = std::string(name) + "/";
    WritePowerSupply(folder + "type", "Battery\n");
    WritePowerSupply(folder + "status", discharging ? "Discharging\n" : "Charging\n");
    WritePowerSupply(folder + "energy_full_design", std::to_string(designed * 1000) + "\n");
    WritePowerSupply(folder + "energy_full", std::to_string(full * 1000) + "\n");
    WritePowerSupply(folder + "energy_now", std::to_string(now * 1000) + "\n");
  }
  void SetMains(bool online) {
    WritePowerSupply("AC/type", "Mains\n");
    WritePowerSupply("AC/online", online ? "1\n" : "0\n");
  }
  void Write(const std::string& relative, const std::string& content) { WritePowerSupply(relative, content); }
  // A notebook on mains is charging, one on battery is discharging; either way it holds 45000 of
  // 50000, a charge of 0.9.
  void Notebook(bool onMains) {
    AddBattery("BAT0", 60000, 50000, 45000, !onMains);
    SetMains(onMains);
  }

 protected:
  void Request(const char* waitForUnplug) {
    received_.clear();
    MessageData request(REQUEST_GET_POWER_STATE);
    if (waitForUnplug != nullptr) request.SetString("waitforunplug", waitForUnplug);
    SendToHarness(request);
  }
  const MessageData* Answer() const { return Find(GetResponseId(REQUEST_GET_POWER_STATE)); }
  // Waits until the wait for unplug has started: it says so as it starts.
  bool WaitForTheWait() {
    // The first status update of a wait is its text, so any update at all means the wait has
    // begun.
    return testing_support::RunLoopUntil([&] { return !StatusUpdates().empty(); });
  }
  // Lets the clock reach the next poll and waits for the battery update it
  // raises.
  bool Poll() {
    // The count is taken before the clock moves, so the update this poll raises can be told apart
    // from earlier ones.
    if (!WaitForTheWait()) return false;
    const size_t before = BatteryUpdates();
    clock_.Advance(seconds(1));
    return testing_support::RunLoopUntil([&] { return BatteryUpdates() > before; });
  }
  size_t BatteryUpdates() const {
    const std::vector<std::string> updates = StatusUpdates();
    return std::count_if(updates.begin(), updates.end(),
                         [](const std::string& update) { return update.rfind("battery ", 0) == 0; });
  }

  // The status updates received so far: battery ones as "battery PERCENT
  // PLUGGED", texts as "text TEXT".
  std::vector<std::string> StatusUpdates() const {
    std::vector<std::string> updates;
    for (const MessageData& record : received_) {
      // One record can carry both a battery update and a text; it yields one string for each valid
      // part, battery first.
      if (record.GetType() != MESSAGE_TYPE_STATUS) continue;
      if (Text(&record, MSG_KEY_BATTERY_PERCENT_VALID) == "true")
        updates.push_back("battery " + Text(&record, MSG_KEY_BATTERY_PERCENT) + " " +
                          Text(&record, MSG_KEY_IS_PLUGGED));
      if (Text(&record, MSG_KEY_STATUS_MESSAGE_VALID) == "true")
        updates.push_back("text " + Text(&record, MSG_KEY_STATUS_MESSAGE));
    }
    return updates;
  }

  platform::FakeSteadyClock clock_;
  // Declared after clock_, so the guard is built after the clock and destroyed before it.
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard_{clock_};
};

TEST_F(ActionGetPowerStateTest, AnswersAtOnceWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(ActionGetPowerStateTest&)> setUp;
    const char* waitForUnplug;
    const char* percent;
    const char* plugged;
    const char* battery;
  } cases[] = {
      {"desktop", [](ActionGetPowerStateTest&) {}, nullptr, "0.000000", "true", "false"},
      {"notebook on mains", [](ActionGetPowerStateTest& t) { t.Notebook(true); }, "false", "0.900000",
       "true", "true"},
      {"notebook on battery", [](ActionGetPowerStateTest& t) { t.Notebook(false); }, nullptr,
       "0.900000", "false", "true"},
      {"a wait that is not \"true\"", [](ActionGetPowerStateTest& t) { t.Notebook(true); }, "yes",
       "0.900000", "true", "true"},
      // Never unplugged: waiting would hold the harness for ever.
      {"desktop asked to wait", [](ActionGetPowerStateTest&) {}, "true", "0.000000", "true", "false"},
      {"battery files empty, binary or missing",
       [](ActionGetPowerStateTest& t) {
         t.Write("BAT0/type", "Battery\n");
         t.Write("BAT0/energy_full", "");
         // The length is given so the bytes after the embedded zero are written too. The case
         // expects unreadable files to read as no charge while the battery still counts as
         // present.
         t.Write("BAT0/energy_now", std::string("\xff\0\x01garbage", 10));
         t.Write("AC/type", std::string("\0\0", 2));
       },
       nullptr, "0.000000", "true", "true"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(benchmarkDir_.File("power_supply"));
    c.setUp(*this);
    Request(c.waitForUnplug);
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_GET_POWER_STATE))) << c.name;
    EXPECT_EQ(Text(Answer(), "status"), "0") << c.name;
    EXPECT_EQ(Text(Answer(), "percent"), c.percent) << c.name;
    EXPECT_EQ(Text(Answer(), "plugged"), c.plugged) << c.name;
    EXPECT_EQ(Text(Answer(), "battery"), c.battery) << c.name;
    // Without a wait no status update is sent, whatever the folder holds.
    EXPECT_TRUE(StatusUpdates().empty()) << c.name;
  }
}

TEST_F(ActionGetPowerStateTest, WaitingWhileUnpluggedAnswersAfterOnePoll) {
  Notebook(false);
  Request("true");
  ASSERT_TRUE(WaitForTheWait());
  AwaitClockTurn(clock_);
  EXPECT_EQ(Answer(), nullptr) << "answered before the poll";
  // 999 ms must not be enough and the last millisecond must be: the poll runs exactly one second
  // after the wait starts.
  clock_.Advance(milliseconds(999));
  AwaitClockTurn(clock_);
  EXPECT_EQ(Answer(), nullptr) << "answered before a second went by";
  clock_.Advance(milliseconds(1));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_GET_POWER_STATE)));
  EXPECT_EQ(Text(Answer(), "plugged"), "false");
  EXPECT_EQ(Text(Answer(), "percent"), "0.900000");
  // The wait opens with its text, sends the poll's battery update, and ends by clearing the text
  // to an empty string.
  EXPECT_EQ(StatusUpdates(), (std::vector<std::string>{"text Waiting for unplug.",
                                                       "battery 0.900000 false", "text "}));
  EXPECT_TRUE(log_.Contains("ActionGetPowerState::OnTimerDone: unplugged occurred.")) << log_.Dump();
}

TEST_F(ActionGetPowerStateTest, WaitingOnMainsPollsUntilTheCordIsPulled) {
  Notebook(true);
  Request("true");
  ASSERT_TRUE(Poll());
  EXPECT_EQ(Answer(), nullptr);
  // Pulled: the next poll reads it, the one after raises it and answers.
  Notebook(false);
  ASSERT_TRUE(Poll());
  ASSERT_TRUE(Poll());
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_GET_POWER_STATE)));
  EXPECT_EQ(Text(Answer(), "plugged"), "false");
  const std::vector<std::string> updates = StatusUpdates();
  // The number of polls on mains can vary, so only the ends of the list are checked: the first
  // poll saw mains, and the last battery update saw it pulled.
  ASSERT_GE(updates.size(), 4u);
  EXPECT_EQ(updates.front(), "text Waiting for unplug.");
  EXPECT_EQ(updates[1], "battery 0.900000 true");
  EXPECT_EQ(updates[updates.size() - 2], "battery 0.900000 false");
  EXPECT_EQ(updates.back(), "text ");
}

// A wait that nothing can pace fails the step instead of never ending.
TEST_F(ActionGetPowerStateTest, AWaitWithoutAClockFailsTheStep) {
  Notebook(true);
  // With a null clock nothing can pace the wait; the fake clock goes back in as soon as the answer
  // arrives, before the checks.
  platform::Install<platform::ISteadyClock>(nullptr);
  Request("true");
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_GET_POWER_STATE)));
  platform::Install<platform::ISteadyClock>(&clock_);
  // The test expects status 1015 for the failed step, with the text still cleared and the harness
  // no longer busy.
  EXPECT_EQ(Text(Answer(), "status"), "1015");
  EXPECT_EQ(StatusUpdates().back(), "text ");
  EXPECT_FALSE(harness_->IsBusy());
  EXPECT_TRUE(log_.Contains("ActionGetPowerState::StartPoll: no steady clock")) << log_.Dump();
}

TEST_F(ActionGetPowerStateTest, AHaltEndsTheWait) {
  Notebook(true);
  Request("true");
  ASSERT_TRUE(Poll());
  // A halt during the wait answers with status 0 and the last state read, still on mains.
  SendToHarness(MessageData(INTERRUPT_HALT));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_GET_POWER_STATE)));
  EXPECT_EQ(Text(Answer(), "status"), "0");
  EXPECT_EQ(Text(Answer(), "plugged"), "true");
  EXPECT_EQ(Text(Answer(), "battery"), "true");
  EXPECT_EQ(StatusUpdates().back(), "text ");
  EXPECT_FALSE(harness_->IsBusy());
  // The poll is over: nothing more arrives.
  const size_t count = received_.size();
  // An hour on the clock would span many polls; no new record shows the poll timer has stopped.
  clock_.Advance(hours(1));
  AwaitTimerTurn();
  EXPECT_EQ(received_.size(), count);
}

}  // namespace
}  // namespace harness_testing
