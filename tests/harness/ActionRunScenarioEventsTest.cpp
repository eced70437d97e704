// The action on its own, with a launcher that starts nothing and a clock the
// test moves: which events still count, what is killed, and how the
// time-out is computed.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "common/StatusEvent.h"
#include "harness/actions/ActionRunScenario.h"
#include "platform/Platform.h"
#include "platform/fake/FakeSteadyClock.h"
#include "platform/fake/RecordingInputBlocker.h"
#include "platform/fake/RecordingProcessLauncher.h"
#include "tests/haldrin/HaldrinStoreFolder.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/RunLoop.h"

namespace {

using std::chrono::milliseconds;

// Stands in for the harness: counts completions and keeps status texts.
class Owner : public wxEvtHandler {
 public:
  // Counts completions sent under wxEVT_MENU with the EVENT_ACTION_DONE id that Start gives the
  // action. Only status events whose message is flagged valid are kept.
  Owner() {
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++completions; }, EVENT_ACTION_DONE);
    Bind(EVENT_TYPE_STATUS, [this](StatusEvent& event) {
      if (event.IsStatusMessageValid()) texts.push_back(std::string(event.GetStatusMessage().utf8_str()));
    });
  }
  int completions = 0;
  std::vector<std::string> texts;
};

class ActionRunScenarioEventsTest : public testing::Test {
 protected:
  // Each guard installs its fake for the whole test. Because the guards are declared after the
  // fakes, they are destroyed first.
  ActionRunScenarioEventsTest() : launcherGuard_(launcher_), clockGuard_(clock_), blockerGuard_(blocker_) {}

  // Scripts "a" to "d" of the "scripts" section; attributes and idle times
  // as given.
  std::unique_ptr<ActionRunScenario> Start(const std::string& scripts, int timeoutSeconds = 30) {
    // A minimal request that carries only the scenario text: a name, the given timeout and the
    // scripts, with no section or other fields.
    MessageData request(REQUEST_SCENARIO);
    request.SetString("scenario", wxString::FromUTF8("<scenario><name>N</name><timeout>" +
                                                     std::to_string(timeoutSeconds) + "</timeout><scripts>" +
                                                     scripts + "</scripts></scenario>"));
    auto action = std::make_unique<ActionRunScenario>(&owner_, EVENT_ACTION_DONE, true);
    // ReadRequest must come before Start, and Start launches the first scripts at once through the
    // recording launcher.
    action->ReadRequest(request);
    action->Start();
    return action;
  }

  // End fails for a pid the launcher never handed out. Draining the queue delivers the end to the
  // action before the caller checks anything.
  void DeliverEnd(long pid, int exitCode) {
    ASSERT_TRUE(launcher_.End(pid, exitCode)) << pid;
    testing_support::DrainEvents();
  }

  haldrin_test::StoreFolder store_;
  testing_support::CapturingLog log_;
  Owner owner_;
  platform::RecordingProcessLauncher launcher_;
  platform::FakeSteadyClock clock_;
  platform::RecordingInputBlocker blocker_;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard_;
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard_;
  platform::ScopedPlatform<platform::IInputBlocker> blockerGuard_;
  // What the toolkit hands the handlers; they do not look at it.
  wxTimer timer_;
  // timer_ is declared earlier, so it already exists when this event is built from it.
  wxTimerEvent timerEvent_{timer_};
};

TEST_F(ActionRunScenarioEventsTest, AnEndFromAnUnknownProcessFailsTheRunAndKillsTheScripts) {
  // The background script a starts together with b in one launch, and they take pids 1000 and
  // 1001.
  auto action = Start("<script background=\"true\">/bin/a</script><script>/bin/b</script>");
  ASSERT_EQ(launcher_.pids, (std::vector<long>{1000, 1001}));
  wxProcessEvent stray(wxID_ANY, 4242, 0);
  action->ProcessEvent(stray);
  EXPECT_EQ(action->GetStatus(), 1006);
  EXPECT_EQ(action->GetErrorText(), "Unknown script process id 4242");
  // The scripts are killed newest first.
  EXPECT_EQ(launcher_.killed, (std::vector<long>{1001, 1000}));
  // The completion is posted as an event, so it shows only after the queue is drained.
  testing_support::DrainEvents();
  EXPECT_EQ(owner_.completions, 1);
}

TEST_F(ActionRunScenarioEventsTest, AfterTheEndLateTimerAndProcessEventsChangeNothing) {
  // Script a runs alone. Script b would follow the pause, with the background script c starting
  // alongside it.
  auto action = Start("<script>/bin/a</script><idle time=\"60000\"/><script>/bin/b</script>"
                      "<script background=\"true\">/bin/c</script>");
  clock_.Advance(milliseconds(20000));
  DeliverEnd(1000, 0);
  // The idle time counts from a's start: 60000 - 20000 = 40000 ms, shown in whole seconds.
  ASSERT_EQ(owner_.texts.back(), "Pause 40 sec");
  EXPECT_TRUE(blocker_.blocked);

  action->Halt();
  // Halting during the pause lifts the input block.
  EXPECT_FALSE(blocker_.blocked);
  // The pause placeholder is no process: it never reaches a kill.
  EXPECT_TRUE(launcher_.refused.empty());
  EXPECT_TRUE(log_.Contains("ActionRunScenario::KillAll: killed foreground script  [-1]")) << log_.Dump();

  // An hour later, the pause and time-out handlers and a late end of pid 1000 must launch nothing,
  // keep the halted status -1 and post no second completion.
  clock_.Advance(milliseconds(3600000));
  action->OnPauseDone(timerEvent_);
  action->OnTimeout(timerEvent_);
  wxProcessEvent late(wxID_ANY, 1000, 7);
  action->ProcessEvent(late);
  testing_support::DrainEvents();
  EXPECT_EQ(launcher_.pids.size(), 1u);
  EXPECT_EQ(action->GetStatus(), -1);
  EXPECT_EQ(owner_.completions, 1);
}

TEST_F(ActionRunScenarioEventsTest, TheTimeoutFollowsTheSteadyClockNotTheTimer) {
  // With a 2 s timeout, nothing happens at 1999 ms and the timeout trips at exactly 2000 ms.
  auto action = Start("<script>/bin/a</script>", 2);
  // A timer that fires before the clock reached the time-out only sleeps on.
  clock_.Advance(milliseconds(1999));
  action->OnTimeout(timerEvent_);
  EXPECT_EQ(action->GetStatus(), -1);
  EXPECT_TRUE(launcher_.killed.empty());

  clock_.Advance(milliseconds(1));
  action->OnTimeout(timerEvent_);
  EXPECT_EQ(action->GetStatus(), 3001);
  EXPECT_EQ(action->GetErrorText(), "Scenario exceeded timeout");
  EXPECT_EQ(launcher_.killed, std::vector<long>{1000});
  testing_support::DrainEvents();
  EXPECT_EQ(owner_.completions, 1);
}

TEST_F(ActionRunScenarioEventsTest, APauseEndsWhenTheSteadyClockReachesIt) {
  // Script a ends at 1000 ms, so 5000 - 1000 = 4000 ms of pause remain.
  auto action = Start("<script>/bin/a</script><idle time=\"5000\"/><script>/bin/b</script>");
  clock_.Advance(milliseconds(1000));
  DeliverEnd(1000, 0);
  ASSERT_EQ(owner_.texts.back(), "Pause 4 sec");
  // One millisecond short of the idle time, b is still not started. At 5000 ms it is launched and
  // the input block is lifted.
  clock_.Advance(milliseconds(3999));
  action->OnPauseDone(timerEvent_);
  EXPECT_EQ(launcher_.pids.size(), 1u);
  clock_.Advance(milliseconds(1));
  action->OnPauseDone(timerEvent_);
  EXPECT_EQ(launcher_.pids.size(), 2u);
  EXPECT_FALSE(blocker_.blocked);
  DeliverEnd(1001, 0);
  EXPECT_EQ(action->GetStatus(), 0);
  EXPECT_EQ(owner_.completions, 1);
}

// The expected result is seconds x 1000 x multiplier. A positive product under a millisecond
// becomes 1 (600 s x 1e-9 = 0.0006 ms), and 600 s x 1e9 is capped at INT_MAX. Values that are not
// a positive finite number warn and leave the multiplier at 1. "2,5" also warns but is read as 2.
// A timeout of zero or below gets no floor: -5 x 2 gives -10000.
TEST(ActionRunScenarioTimeoutTest, TheMultiplierScalesTheTimeoutOrWarnsAndLeavesItAlone) {
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    int seconds;
    long expectedMs;
    bool warns;
  } cases[] = {
      {"unset", nullptr, 600, 600000, false},
      {"2.5", "2.5", 600, 1500000, false},
      {"a fraction", "0.25", 3, 750, false},
      {"tiny, still a timeout", "1e-9", 600, 1, false},
      {"below a millisecond", "0.0001", 1, 1, false},
      {"not a number", "abc", 600, 600000, true},
      {"negative", "-1", 600, 600000, true},
      {"zero", "0", 600, 600000, true},
      {"huge", "1e9", 600, INT_MAX, false},
      {"infinite", "1e999", 600, 600000, true},
      {"decimal comma", "2,5", 600, 1200000, true},
      {"no timeout in the scenario", "2", 0, 0, false},
      {"negative timeout", "2", -5, -10000, false},
  };
  for (const Case& c : cases) {
    testing_support::CapturingLog log;
    // An unset variable is passed as a null pointer, not as an empty string.
    const wxString value = c.value != nullptr ? wxString(c.value) : wxString();
    const double multiplier = ActionRunScenario::ReadTimeoutMultiplier(c.value != nullptr ? &value : nullptr);
    EXPECT_EQ(ActionRunScenario::TimeoutMilliseconds(c.seconds, multiplier), c.expectedMs) << c.name;
    EXPECT_EQ(log.Contains("ActionRunScenario::ReadTimeoutMultiplier: BENCHMARK_TIMEOUT_MULT"), c.warns)
        << c.name << "\n" << log.Dump();
  }
}

TEST_F(ActionRunScenarioEventsTest, AScenarioWithoutTimeoutRunsWithoutTimer) {
  // Timeout 0 sets no timer, so an OnTimeout call with the clock INT_MAX ms on leaves the run
  // going until a ends with status 0.
  auto action = Start("<script>/bin/a</script>", 0);
  EXPECT_TRUE(log_.Contains("ActionRunScenario::StartTimeout: scenario timeout 0 ms is not positive, no timeout set"))
      << log_.Dump();
  clock_.Advance(milliseconds(INT_MAX));
  action->OnTimeout(timerEvent_);
  EXPECT_EQ(action->GetStatus(), -1);
  DeliverEnd(1000, 0);
  EXPECT_EQ(action->GetStatus(), 0);
}

}  // namespace
