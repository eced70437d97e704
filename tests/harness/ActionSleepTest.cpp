/*
 * Checks the sleep request. The harness answers, drops the controller connection, then asks the
 * recording machine-sleep object to suspend for the requested seconds and, once woken, to keep the
 * machine awake. The fixture hooks onSuspend to inspect the controller link at the moment of
 * suspension. This proves the answer was already queued and the connection already closed. A
 * refused or failed sleep is only logged: the answer keeps status 0, and the harness serves a
 * further request once the controller reconnects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/RecordingMachineSleep.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using platform::SuspendOutcome;

class ActionSleepTest : public HarnessFixture {
 protected:
  ActionSleepTest() : sleepGuard_(sleep_) {
    // Runs inside the suspend call, so the two flags describe the link at that moment. An answer
    // read here is kept in received_ so that Find can still see it afterwards.
    sleep_.onSuspend = [this] {
      connectedAtSuspend_ = controllerEnd_->IsConnected(0);
      MessageData answer;
      answerQueuedAtSuspend_ = controllerEnd_->Receive(answer, 0);
      if (answerQueuedAtSuspend_) received_.push_back(answer);
    };
  }

  // Sends `request` and runs the loop until the harness is idle again.
  void Run(const MessageData& request) {
    // A finished sleep leaves the controller disconnected, so a later run must connect again
    // first.
    if (!controllerEnd_->IsConnected(0)) {
      ASSERT_TRUE(controllerEnd_->Connect());
    }
    SendToHarness(request);
    ASSERT_TRUE(WaitForRecord(0x2003));
    // The answer comes before the suspend, so waiting for the answer alone would stop too early;
    // the loop runs until IsBusy turns false.
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); }));
  }

  // A fresh start for one case of a table: nothing recorded, received or
  // logged yet; then a sleep request with `time` (none when null) is run.
  void RunSleepWithTime(const char* time) {
    sleep_.calls.clear();
    received_.clear();
    log_.Clear();
    MessageData request(REQUEST_SLEEP);
    if (time != nullptr) request.SetString("time", time);
    Run(request);
  }

  platform::RecordingMachineSleep sleep_;
  platform::ScopedPlatform<platform::IMachineSleep> sleepGuard_;
  // These start at the values a passing test must not show. If onSuspend never ran, the
  // 'disconnected' and 'answer queued' checks fail.
  bool connectedAtSuspend_ = true;
  bool answerQueuedAtSuspend_ = false;
};

TEST_F(ActionSleepTest, SuspendsForTheRequestedTimeAfterAnsweringAndDisconnecting) {
  struct Case {
    const char* name;
    const char* time;  // null: no "time" key
    const char* suspendCall;
  } cases[] = {
      {"two minutes", "120", "suspend 120"},
      {"one second", "1", "suspend 1"},
      {"the longest", "2147483647", "suspend 2147483647"},
  };
  // 2147483647 is the largest 32-bit signed value and is accepted; one more is refused in the
  // wake-time test below.
  for (const Case& c : cases) {
    RunSleepWithTime(c.time);
    EXPECT_EQ(sleep_.calls, (std::vector<std::string>{c.suspendCall, "keepawake"})) << c.name;
    EXPECT_TRUE(answerQueuedAtSuspend_) << c.name;
    EXPECT_FALSE(connectedAtSuspend_) << c.name;
    EXPECT_EQ(Text(Find(0x2003), "status"), "0") << c.name;
    EXPECT_TRUE(log_.Contains("ActionSleep::PostWork: now sleeping machine...")) << c.name;
    EXPECT_FALSE(log_.Contains("unable to sleep")) << c.name << "\n" << log_.Dump();
    EXPECT_TRUE(machine_.calls.empty()) << c.name;
  }
}

TEST_F(ActionSleepTest, AFailedSleepIsLoggedAndTheHarnessGoesOn) {
  struct Case {
    const char* name;
    SuspendOutcome outcome;
    const char* line;
  } cases[] = {
      {"no S3", SuspendOutcome::NotSupported, "ActionSleep::Sleep: sleep (S3) is not supported on this machine"},
      {"no timer", SuspendOutcome::TimerNotCreated, "Could not create timer to wake from sleep"},
      {"timer not started", SuspendOutcome::TimerNotStarted, "Failed to launch timer to wake from sleep"},
      {"no wake timer", SuspendOutcome::WakeTimerNotSupported, "Wake from sleep using a timer not is not supported"},
      {"suspend refused", SuspendOutcome::SuspendFailed, "Failed to put the machine to sleep"},
      {"wait broken", SuspendOutcome::WaitFailed, "Error while waiting for return from sleep"},
  };
  for (const Case& c : cases) {
    sleep_.calls.clear();
    // Each outcome makes the suspend fail in its own way. Every run also logs the general 'unable
    // to sleep', so only the matching specific line tells the outcomes apart.
    sleep_.suspendOutcome = c.outcome;
    received_.clear();
    log_.Clear();
    MessageData request(REQUEST_SLEEP);
    request.SetLong("time", 30);
    Run(request);
    // Answered before the attempt, so the answer stays a success.
    EXPECT_EQ(Text(Find(0x2003), "status"), "0") << c.name;
    // No keepawake follows a failed suspend.
    EXPECT_EQ(sleep_.calls, (std::vector<std::string>{"suspend 30"})) << c.name;
    EXPECT_TRUE(log_.Contains(c.line)) << c.name << "\n" << log_.Dump();
    EXPECT_TRUE(log_.Contains("ActionSleep::PostWork: unable to sleep")) << c.name;
    // The harness serves the next request once the controller is back.
    ASSERT_TRUE(controllerEnd_->Connect()) << c.name;
    SendToHarness(MessageData(REQUEST_IDLE));
    EXPECT_TRUE(WaitForRecord(0x2004)) << c.name;
  }
}

// Without a wake time of at least a second the machine would sleep until
// someone woke it: refused after the answer, and the harness goes on.
TEST_F(ActionSleepTest, AWakeTimeBelowOneSecondIsRefused) {
  struct Case {
    const char* name;
    const char* time;  // null: no "time" key
    const char* line;
  } cases[] = {
      {"no time", nullptr, "ActionSleep::Sleep: invalid wake time 0"},
      {"zero", "0", "ActionSleep::Sleep: invalid wake time 0"},
      {"negative", "-5", "ActionSleep::Sleep: invalid wake time -5"},
      {"not a number", "soon", "ActionSleep::Sleep: invalid wake time 'soon'"},
      {"trailing text", "12abc", "ActionSleep::Sleep: invalid wake time '12abc'"},
      {"beyond the range", "2147483648", "ActionSleep::Sleep: invalid wake time '2147483648'"},
      {"empty", "", "ActionSleep::Sleep: invalid wake time 0"},
  };
  // A missing key and an empty value both log 0. Text that is not wholly a number, such as '12abc'
  // or one past the 32-bit range, is logged in quotes instead.
  for (const Case& c : cases) {
    RunSleepWithTime(c.time);
    EXPECT_EQ(Text(Find(0x2003), "status"), "0") << c.name;
    // A refused wake time never reaches the sleep object.
    EXPECT_TRUE(sleep_.calls.empty()) << c.name;
    EXPECT_TRUE(log_.Contains(c.line)) << c.name << "\n" << log_.Dump();
    EXPECT_TRUE(log_.Contains("ActionSleep::PostWork: unable to sleep")) << c.name;
    ASSERT_TRUE(controllerEnd_->Connect()) << c.name;
    SendToHarness(MessageData(REQUEST_IDLE));
    EXPECT_TRUE(WaitForRecord(0x2004)) << c.name;
  }
}

TEST_F(ActionSleepTest, AMachineThatCannotBeKeptAwakeStillCountsAsWoken) {
  // Keeping the machine awake fails after a successful suspend. The run still counts as a
  // completed sleep, so the general failure line must be absent.
  sleep_.keepAwakeResult = false;
  MessageData request(REQUEST_SLEEP);
  request.SetLong("time", 5);
  Run(request);
  EXPECT_EQ(sleep_.calls, (std::vector<std::string>{"suspend 5", "keepawake"}));
  EXPECT_TRUE(log_.Contains("ActionSleep::Sleep: unable to keep the machine awake")) << log_.Dump();
  EXPECT_FALSE(log_.Contains("ActionSleep::PostWork: unable to sleep")) << log_.Dump();
}

}  // namespace
}  // namespace harness_testing
