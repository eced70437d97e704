#include <gtest/gtest.h>

#include <string>

#include "tests/harness/HarnessFixture.h"
#include "tests/harness/TestActions.h"

namespace harness_testing {
namespace {

using HarnessTest = HarnessFixture;

// Builds a settings request from string pairs. An empty list gives a record with no keys, which is
// answered "1" as no key was taken.
MessageData Settings(std::initializer_list<std::pair<const char*, const char*>> keys) {
  MessageData record(REQUEST_SET_OPTIONS);
  for (const auto& [key, value] : keys) record.SetString(key, value);
  return record;
}

// Only the exact strings "true" and "false" are taken. "yes" and "TRUE" are both refused, so that
// case answers "1" and leaves both flags false. Verbose also sets wxLog's verbose flag.
TEST_F(HarnessTest, SettingsAnswerSaysWhetherAnyKeyWasTaken) {
  struct Case {
    const char* name;
    MessageData request;
    const char* status;
    bool debug;
    bool verbose;
  } cases[] = {
      {"neither key", Settings({{"instrument", "true"}}), "1", false, false},
      {"verbose only", Settings({{"verbose", "true"}}), "0", false, true},
      {"debug only", Settings({{"debug", "true"}}), "0", true, false},
      {"both false", Settings({{"debug", "false"}, {"verbose", "false"}}), "0", false, false},
      {"not a boolean", Settings({{"debug", "yes"}, {"verbose", "TRUE"}}), "1", false, false},
  };
  for (const Case& c : cases) {
    received_.clear();
    // Resets both flags through SetOptions and waits for that answer before clearing again. The
    // previous case's flags cannot leak, and its answer is not mistaken for this case's.
    harness_->SetOptions(Settings({{"debug", "false"}, {"verbose", "false"}}));
    ASSERT_TRUE(WaitForRecord(0x2019));
    received_.clear();
    SendToHarness(c.request);
    ASSERT_TRUE(WaitForRecord(0x2019)) << c.name;
    EXPECT_EQ(Text(Find(0x2019), "status"), c.status) << c.name;
    EXPECT_EQ(harness_->IsDebug(), c.debug) << c.name;
    EXPECT_EQ(harness_->IsVerbose(), c.verbose) << c.name;
    EXPECT_EQ(wxLog::GetVerbose(), c.verbose) << c.name;
  }
}

// While an action runs, settings and battery requests are still answered. The harness stays busy,
// and the action gets no answer.
TEST_F(HarnessTest, SettingsAndBatteryRequestsAreAnsweredWhileAnActionRuns) {
  ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_SCENARIO)));
  SendToHarness(Settings({{"verbose", "true"}}));
  SendToHarness(MessageData(BATTERY_STATUS_REQUEST));
  ASSERT_TRUE(WaitForRecord(0x2019));
  ASSERT_TRUE(WaitForRecord(BATTERY_STATUS_REQUEST));
  EXPECT_TRUE(harness_->IsBusy());
  EXPECT_EQ(CountOf(0x2005), 0);
}

// A reboot sent while an action runs is refused: it gets no answer and causes no machine call.
// Finishing the first action with 0 still answers it with status "0".
TEST_F(HarnessTest, SecondRequestIsRefusedAndTheFirstStillAnswered) {
  auto first = std::make_unique<PendingAction>(harness_.get(), REQUEST_SCENARIO);
  PendingAction* running = first.get();
  ASSERT_TRUE(harness_->Start(std::move(first)));
  MessageData reboot(REQUEST_REBOOT);
  reboot.SetString("noreboot", "true");
  SendToHarness(reboot);
  AwaitHandled();
  EXPECT_TRUE(log_.Contains("Harness::Start: Cannot run request while another is already in progress"))
      << log_.Dump();
  EXPECT_TRUE(log_.Contains("Harness::ProcessRequestMessage: could not start action")) << log_.Dump();
  EXPECT_EQ(CountOf(GetResponseId(REQUEST_REBOOT)), 0);
  EXPECT_TRUE(machine_.calls.empty());
  running->Finish(0);
  ASSERT_TRUE(WaitForRecord(0x2005));
  EXPECT_EQ(Text(Find(0x2005), "status"), "0");
}

// Each record is logged and dropped: no record comes back and the harness stays idle. The id in
// the first log line is 0x101F in decimal.
TEST_F(HarnessTest, RecordsItDoesNotServeAreLoggedAndDropped) {
  struct Case {
    const char* name;
    uint32_t type;
    const char* line;
  } cases[] = {
      {"id past the table", 0x101F, "ActionFactory failed to create action for id 4127"},
      {"response", 0x2005, "Harness::ProcessMessage: Called with invalid message type"},
      {"log line", LOG_MESSAGE_INFO, "Harness::ProcessMessage: Called with invalid message type"},
      {"status update", MESSAGE_TYPE_STATUS, "Harness::ProcessMessage: Called with invalid message type"},
      {"type 0", 0, "Harness::ProcessMessage: Called with invalid message type"},
      {"unknown interrupt", 0x4003, "Called with invalid interrupt message type"},
      {"unknown battery message", 0x20002, "Called with invalid battery message type"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    SendToHarness(MessageData(c.type));
    AwaitHandled();
    EXPECT_TRUE(log_.Contains(c.line)) << c.name << "\n" << log_.Dump();
    EXPECT_TRUE(received_.empty()) << c.name;
    EXPECT_FALSE(harness_->IsBusy()) << c.name;
  }
  EXPECT_TRUE(machine_.calls.empty());
}

TEST_F(HarnessTest, HaltWithoutActionSendsNothing) {
  SendToHarness(MessageData(INTERRUPT_HALT));
  AwaitHandled();
  EXPECT_TRUE(received_.empty());
  EXPECT_TRUE(machine_.calls.empty());
}

// Debug alone does not stop the reboot, and the harness reboots with no action running.
TEST_F(HarnessTest, HaltAndRebootRebootsEvenWhenIdle) {
  harness_->SetOptions(Settings({{"debug", "true"}}));
  SendToHarness(MessageData(INTERRUPT_HALT_REBOOT));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !machine_.calls.empty(); }));
  EXPECT_EQ(machine_.calls, (std::vector<std::string>{"reboot"}));
  EXPECT_TRUE(log_.Contains("Harness::Reboot: now rebooting system...")) << log_.Dump();
}

// The running action is halted once before the reboot, and it is still answered.
TEST_F(HarnessTest, HaltAndRebootHaltsTheRunningActionFirst) {
  int halts = 0;
  ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_SCENARIO, &halts)));
  SendToHarness(MessageData(INTERRUPT_HALT_REBOOT));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !machine_.calls.empty(); }));
  EXPECT_EQ(halts, 1);
  ASSERT_TRUE(WaitForRecord(0x2005));
}

// The machine stand-in looks at the controller's side at the moment of the
// reboot: the answer must be queued there and the channel already closed.
class SnapshotMachinePower : public platform::IMachinePower {
 public:
  // Holds a reference to the controller end, so it must not outlive the round's LocalMessage.
  explicit SnapshotMachinePower(LocalMessage& controllerEnd) : controllerEnd_(controllerEnd) {}
  // Reading the answer here takes it off the queue, so it never reaches received_; the test reads
  // it from `answer`.
  bool Reboot() override {
    ++reboots;
    connectedAtReboot = controllerEnd_.IsConnected(0);
    answerQueuedAtReboot = controllerEnd_.Receive(answer, 0);
    return true;
  }
  bool PowerOff() override { return false; }
  int reboots = 0;
  // Starts true, so only a Reboot that saw a closed channel sets it false.
  bool connectedAtReboot = true;
  bool answerQueuedAtReboot = false;
  MessageData answer;

 private:
  LocalMessage& controllerEnd_;
};

// Only noreboot and debug together skip the reboot. Every case is answered with status "0", and
// the controller's last event is the lost connection.
TEST_F(HarnessTest, RebootRequestIsAnsweredAndDisconnectedBeforeTheReboot) {
  struct Case {
    const char* name;
    const char* noreboot;
    const char* debug;
    int reboots;
  } cases[] = {
      {"plain", nullptr, nullptr, 1},
      {"noreboot only", "true", nullptr, 1},
      {"debug only", nullptr, "true", 1},
      {"noreboot and debug", "true", "true", 0},
  };
  for (const Case& c : cases) {
    // Installed over machine_ for this round only. The guard restores the previous service when
    // the round ends.
    SnapshotMachinePower machine(*controllerEnd_);
    platform::ScopedPlatform<platform::IMachinePower> guard(machine);
    log_.Clear();
    received_.clear();
    // A round that rebooted left the channel closed, so the next round reconnects first.
    if (!controllerEnd_->IsConnected(0)) {
      ASSERT_TRUE(controllerEnd_->Connect()) << c.name;
    }
    MessageData request(REQUEST_REBOOT);
    if (c.noreboot != nullptr) request.SetString("noreboot", c.noreboot);
    if (c.debug != nullptr) request.SetString("debug", c.debug);
    SendToHarness(request);
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) << c.name;
    AwaitHandled();
    EXPECT_EQ(machine.reboots, c.reboots) << c.name;
    // Without a reboot the answer stays queued and reaches received_ as usual.
    const MessageData* answer = c.reboots == 1 ? &machine.answer : Find(0x2001);
    if (c.reboots == 1) {
      EXPECT_TRUE(machine.answerQueuedAtReboot) << c.name;
      EXPECT_FALSE(machine.connectedAtReboot) << c.name;
    } else {
      EXPECT_TRUE(log_.Contains("ActionReboot::PostWork: bypass reboot...")) << c.name;
    }
    ASSERT_NE(answer, nullptr) << c.name;
    EXPECT_EQ(answer->GetType(), 0x2001u) << c.name;
    EXPECT_EQ(Text(answer, "status"), "0") << c.name;
    // The controller hears of the closed channel after the answer.
    ASSERT_FALSE(controllerOwner_.events.empty()) << c.name;
    EXPECT_EQ(controllerOwner_.events.back().kind, wxSOCKET_LOST) << c.name;
  }
}

TEST_F(HarnessTest, FailedRebootIsLogged) {
  machine_.result = false;
  SendToHarness(MessageData(REQUEST_REBOOT));
  ASSERT_TRUE(WaitForRecord(0x2001));
  EXPECT_EQ(Text(Find(0x2001), "status"), "0");
  EXPECT_TRUE(log_.Contains("ActionReboot::PostWork: Unable to reboot")) << log_.Dump();
}

// Closing the controller's side makes the harness log the lost controller.
TEST_F(HarnessTest, LostControllerClosesTheHarnessEnd) {
  controllerEnd_->Disconnect(0);
  AwaitHandled();
  EXPECT_TRUE(log_.Contains("Harness::OnServerEvent: connection from controller lost")) << log_.Dump();
}

TEST_F(HarnessTest, OneRecordPerInputEvent) {
  // Three requests queued before the harness looks: each is answered, in order.
  SendToHarness(Settings({{"debug", "true"}}));
  SendToHarness(Settings({}));
  SendToHarness(Settings({{"verbose", "true"}}));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return CountOf(0x2019) == 3; }));
  std::vector<std::string> statuses;
  for (const MessageData& record : received_) statuses.push_back(Text(&record, "status"));
  EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "0"}));
}

}  // namespace
}  // namespace harness_testing
