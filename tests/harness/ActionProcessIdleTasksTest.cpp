/*
 * Tests the idle-tasks request: an optional wait before, a runner launched through a recording
 * launcher, and an optional wait after, each wait timed on a fake clock. The fixture installs both
 * fakes for its lifetime. Tests start the runner by sending a request, end it with End and a
 * chosen exit code, and move the clock to finish the waits. Answers are read from record 0x2009,
 * and input blocking, halts, a missing clock, long waits and status texts are checked along the
 * way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/SteadyClock.h"
#include "platform/fake/FakeSteadyClock.h"
#include "platform/fake/RecordingProcessLauncher.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The idle-task runner never starts: the recording launcher stands in for
// it, and each test decides when and how it ends. The waits are measured on
// a clock that moves only when the test moves it.
class ActionProcessIdleTasksTest : public HarnessFixture {
 protected:
  // launcher_ and clock_ are declared before their guards, so each fake exists before its guard is
  // built and outlives it.
  ActionProcessIdleTasksTest() : launcherGuard_(launcher_), clockGuard_(clock_) {}
  // A step a failed test left running is halted while the launcher exists.
  ~ActionProcessIdleTasksTest() override { harness_.reset(); }

  // A request with the two keys; null leaves a key out.
  void Request(const char* preIdle, const char* postIdle) {
    MessageData request(REQUEST_PROCESS_IDLE_TASKS);
    if (preIdle != nullptr) request.SetString("preidle", preIdle);
    if (postIdle != nullptr) request.SetString("postidle", postIdle);
    SendToHarness(request);
  }
  bool WaitForLaunches(size_t count) {
    return testing_support::RunLoopUntil([&] { return launcher_.pids.size() >= count; });
  }
  bool WaitForAnswer() { return WaitForRecord(0x2009); }
  const MessageData* Answer() const { return Find(0x2009); }
  // Clears records, blocker calls and the log between cases, so each case's checks see only its
  // own output.
  void Reset() {
    received_.clear();
    blocker_.calls.clear();
    log_.Clear();
  }

  platform::RecordingProcessLauncher launcher_;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard_;
  platform::FakeSteadyClock clock_;
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard_;
};

TEST_F(ActionProcessIdleTasksTest, WithoutWaitsTheAnswerFollowsTheEndOfTheRunner) {
  struct Case {
    const char* name;
    const char* preIdle;
    const char* postIdle;
    int exitCode;
    const char* status;
    const char* errorMessage;
    const char* echoedPre;
    const char* echoedPost;
  } cases[] = {
      {"no waits", "0", "0", 0, "0", "<absent>", "0", "0"},
      {"keys absent", nullptr, nullptr, 0, "0", "<absent>", "0", "0"},
      {"negative waits", "-3", "-5", 0, "0", "<absent>", "-3", "-5"},
      {"runner fails", "0", "0", 3, "1008", "Process idle tasks failed with return code 3", "0", "0"},
      {"runner killed", "0", "0", -9, "1008", "Process idle tasks failed with return code -9", "0", "0"},
      {"waits that are no numbers", "soon", "12abc", 0, "0", "<absent>", "0", "0"},
      {"waits beyond the range", "99999999999", "-99999999999", 0, "0", "<absent>", "0", "0"},
  };
  for (const Case& c : cases) {
    Reset();
    const size_t launches = launcher_.pids.size();
    Request(c.preIdle, c.postIdle);
    ASSERT_TRUE(WaitForLaunches(launches + 1)) << c.name;
    // The runner is launched with the single argument list /usr/bin/sync.
    EXPECT_EQ(launcher_.launched.back().arguments, (std::vector<wxString>{"/usr/bin/sync"})) << c.name;
    EXPECT_TRUE(blocker_.blocked) << c.name;
    // The request is fully handled, yet with the runner still running no answer may have been
    // sent.
    AwaitHandled();
    EXPECT_EQ(Answer(), nullptr) << c.name << ": answered before the runner ended";
    // A nonzero exit code, a negative one included, gives status 1008 and a message naming the
    // code; 0 gives status 0 and no message.
    ASSERT_TRUE(launcher_.End(launcher_.pids.back(), c.exitCode)) << c.name;
    ASSERT_TRUE(WaitForAnswer()) << c.name;
    EXPECT_EQ(Text(Answer(), "status"), c.status) << c.name;
    EXPECT_EQ(Text(Answer(), "errormessage"), c.errorMessage) << c.name;
    EXPECT_EQ(Text(Answer(), "preidle"), c.echoedPre) << c.name;
    EXPECT_EQ(Text(Answer(), "postidle"), c.echoedPost) << c.name;
    // Only the pre-idle key decides: if it echoes as given the log must hold no complaint,
    // otherwise it must hold one, as for "99999999999", which echoes 0.
    const bool numbers = c.preIdle == nullptr || std::string(c.preIdle) == c.echoedPre;
    EXPECT_EQ(log_.Contains("is not a number of seconds"), !numbers) << c.name << "\n" << log_.Dump();
    EXPECT_FALSE(blocker_.blocked) << c.name;
    EXPECT_TRUE(blocker_.AllOnMainThread()) << c.name;
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) << c.name;
  }
}

TEST_F(ActionProcessIdleTasksTest, ARunnerThatCannotStartFailsTheStep) {
  // With the launch made to fail, the step answers 1007 and frees input without any runner.
  launcher_.FailLaunch(1);
  Request("0", "0");
  ASSERT_TRUE(WaitForAnswer());
  EXPECT_EQ(Text(Answer(), "status"), "1007");
  EXPECT_EQ(Text(Answer(), "errormessage"), "Failed to launch process idle tasks");
  EXPECT_FALSE(blocker_.blocked);
}

TEST_F(ActionProcessIdleTasksTest, WaitsBeforeAndAfterTheRunner) {
  Request("1", "1");
  // Input is blocked as the wait starts.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return blocker_.blocked; })) << "input free during the wait";
  AwaitClockTurn(clock_);
  EXPECT_TRUE(launcher_.pids.empty()) << "started before the wait";
  // The runner starts exactly one second after the wait begins: not at 999 ms, but at the next
  // millisecond.
  clock_.Advance(milliseconds(999));
  AwaitClockTurn(clock_);
  EXPECT_TRUE(launcher_.pids.empty()) << "started before the wait was over";
  clock_.Advance(milliseconds(1));
  ASSERT_TRUE(WaitForLaunches(1));
  ASSERT_TRUE(launcher_.End(launcher_.pids.back(), 0));
  // The end of the runner, queued, starts the wait after it.
  testing_support::DrainEvents();
  AwaitClockTurn(clock_);
  EXPECT_EQ(Answer(), nullptr) << "answered before the wait after the runner";
  clock_.Advance(milliseconds(999));
  AwaitClockTurn(clock_);
  EXPECT_EQ(Answer(), nullptr) << "answered before the wait after the runner was over";
  clock_.Advance(milliseconds(1));
  ASSERT_TRUE(WaitForAnswer());
  EXPECT_EQ(Text(Answer(), "status"), "0");
  EXPECT_EQ(Text(Answer(), "preidle"), "1");
  EXPECT_EQ(Text(Answer(), "postidle"), "1");
  EXPECT_FALSE(blocker_.blocked);
}

// A wait that nothing can measure fails the step instead of never ending.
TEST_F(ActionProcessIdleTasksTest, AWaitWithoutAClockFailsTheStep) {
  platform::Install<platform::ISteadyClock>(nullptr);
  Request("1", "0");
  ASSERT_TRUE(WaitForAnswer());
  // The fake clock goes back in as soon as the answer arrives, before the checks.
  platform::Install<platform::ISteadyClock>(&clock_);
  EXPECT_EQ(Text(Answer(), "status"), "1007");
  // No runner starts: the step fails at the wait before it.
  EXPECT_TRUE(launcher_.pids.empty());
  EXPECT_FALSE(blocker_.blocked);
  EXPECT_TRUE(log_.Contains("ActionProcessIdleTasks::StartWait: no steady clock")) << log_.Dump();
}

// Waits beyond what one toolkit timer run holds must not wrap round and end
// at once: on the system's clock, whose waits the toolkit's timer runs.
TEST_F(ActionProcessIdleTasksTest, LongWaitsAreNotCutShort) {
  // The real steady clock cannot be moved forward, so the test only checks that nothing starts at
  // once and then halts; 2147483647 seconds is the largest int.
  platform::SteadyClock systemClock;
  platform::ScopedPlatform<platform::ISteadyClock> systemClockGuard(systemClock);
  for (const char* preIdle : {"3000", "2147483647"}) {
    Reset();
    Request(preIdle, "0");
    AwaitTimerTurn();
    EXPECT_TRUE(launcher_.pids.empty()) << preIdle;
    EXPECT_EQ(Answer(), nullptr) << preIdle;
    // The halt ends the long wait so the loop can go on to the next value.
    SendToHarness(MessageData(INTERRUPT_HALT));
    ASSERT_TRUE(WaitForAnswer()) << preIdle;
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) << preIdle;
  }
}

TEST_F(ActionProcessIdleTasksTest, AHaltAnswersOnceWithTheStatusOfThatMoment) {
  struct Case {
    const char* name;
    const char* preIdle;
    const char* postIdle;
    bool runnerStarted;  // the halt comes while it runs or after it ended
    bool runnerEnded;
    std::vector<long> killed;
  } cases[] = {
      {"during the wait before", "1", "0", false, false, {}},
      {"while the runner runs", "0", "0", true, false, {1000}},
      {"during the wait after", "0", "1", true, true, {}},
  };
  for (const Case& c : cases) {
    // A fresh launcher per case replaces the fixture's while in scope, so pids start over and
    // killed and detached hold only this case; the case table expects the first pid to be 1000.
    platform::RecordingProcessLauncher launcher;
    platform::ScopedPlatform<platform::IProcessLauncher> guard(launcher);
    Reset();
    Request(c.preIdle, c.postIdle);
    if (c.runnerStarted) {
      ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !launcher.pids.empty(); })) << c.name;
    }
    if (c.runnerEnded) {
      ASSERT_TRUE(launcher.End(launcher.pids.back(), 0)) << c.name;
    }
    // Gives pending timers a turn, so the answer check below comes after them.
    AwaitTimerTurn();
    ASSERT_EQ(Answer(), nullptr) << c.name;
    SendToHarness(MessageData(INTERRUPT_HALT));
    ASSERT_TRUE(WaitForAnswer()) << c.name;
    // Each halt answers status -1 with no message, whatever stage it hit; only a runner still
    // running is killed, while any started runner is detached.
    EXPECT_EQ(Text(Answer(), "status"), "-1") << c.name;
    EXPECT_EQ(Text(Answer(), "errormessage"), "<absent>") << c.name;
    EXPECT_FALSE(blocker_.blocked) << c.name;
    EXPECT_EQ(launcher.killed, c.killed) << c.name;
    if (c.runnerStarted) {
      EXPECT_EQ(launcher.detached, std::vector<long>{1000}) << c.name;
      EXPECT_TRUE(log_.Contains("ActionProcessIdleTasks::Halt: killed Process Idle Task [1000]")) << c.name;
    }
    // Past the end of every wait nothing starts and nothing answers again.
    clock_.Advance(hours(1));
    AwaitTimerTurn();
    EXPECT_EQ(launcher.pids.size(), c.runnerStarted ? 1u : 0u) << c.name;
    // Exactly one answer in total, even with every wait past its end.
    EXPECT_EQ(CountOf(0x2009), 1) << c.name;
    EXPECT_FALSE(harness_->IsBusy()) << c.name;
  }
}

TEST_F(ActionProcessIdleTasksTest, TheStatusShowsEachStageWithItsWaitTime) {
  Request("3", "0");
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return blocker_.blocked; }));
  // The status shows the wait while it lasts, from two seconds on.
  clock_.Advance(seconds(2));
  // At two of the three seconds the first status record appears.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return CountOf(MESSAGE_TYPE_STATUS) > 0; }));
  // The third second ends the wait and launches the runner; the half second after it is followed
  // by waiting for the running stage's status.
  clock_.Advance(seconds(1));
  ASSERT_TRUE(WaitForLaunches(1));
  clock_.Advance(milliseconds(500));
  std::vector<std::string> shown;
  ASSERT_TRUE(testing_support::RunLoopUntil([&] {
    shown.clear();
    for (const MessageData& record : received_)
      if (record.GetType() == MESSAGE_TYPE_STATUS) shown.push_back(Text(&record, "statusmessage"));
    return !shown.empty() && shown.back().rfind("Processing Idle Tasks", 0) == 0;
  }));
  ASSERT_FALSE(shown.empty());
  // The first status shown names the pre-idle wait with the length the request gave.
  EXPECT_EQ(shown.front(), "Idling for 3 seconds");
  ASSERT_TRUE(launcher_.End(launcher_.pids.back(), 0));
  ASSERT_TRUE(WaitForAnswer());
}

}  // namespace
}  // namespace harness_testing
