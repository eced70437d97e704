/*
 * Tests the power-off request through a fake machine power that, when asked to power off, notes
 * whether the controller's channel is still connected and takes the answer queued there. The order
 * checked is answer queued, channel closed, then power-off, and the answer is the same whether or
 * not the power-off is accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionOffTest = HarnessFixture;

// Looks at the controller's side at the moment of the power-off: the answer
// must be queued there and the channel already closed.
class PowerOffSnapshot : public platform::IMachinePower {
 public:
  explicit PowerOffSnapshot(LocalMessage& controllerEnd) : controllerEnd_(controllerEnd) {}
  bool Reboot() override {
    calls.push_back("reboot");
    // A reboot would show up in calls, which the test expects to hold only the power-off.
    return false;
  }
  bool PowerOff() override {
    calls.push_back("poweroff");
    connectedAtPowerOff = controllerEnd_.IsConnected(0);
    answerQueuedAtPowerOff = controllerEnd_.Receive(answer, 0);
    return result;
  }
  std::vector<std::string> calls;
  bool result = true;
  bool connectedAtPowerOff = true;
  bool answerQueuedAtPowerOff = false;
  MessageData answer;

 private:
  LocalMessage& controllerEnd_;
};

TEST_F(ActionOffTest, AnswersThenDisconnectsThenPowersOff) {
  struct Case {
    const char* name;
    bool powerOffWorks;
  } cases[] = {{"power-off accepted", true}, {"power-off refused", false}};
  for (const Case& c : cases) {
    PowerOffSnapshot machine(*controllerEnd_);
    machine.result = c.powerOffWorks;
    platform::ScopedPlatform<platform::IMachinePower> guard(machine);
    log_.Clear();
    received_.clear();
    // The power-off of the previous case closed the channel, so it is reopened first.
    if (!controllerEnd_->IsConnected(0)) {
      ASSERT_TRUE(controllerEnd_->Connect()) << c.name;
    }
    SendToHarness(MessageData(REQUEST_OFF));
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) << c.name;
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"poweroff"})) << c.name;
    EXPECT_TRUE(machine.answerQueuedAtPowerOff) << c.name;
    EXPECT_FALSE(machine.connectedAtPowerOff) << c.name;
    EXPECT_EQ(machine.answer.GetType(), 0x2002u) << c.name;
    EXPECT_EQ(Text(&machine.answer, "status"), "0") << c.name;
    EXPECT_EQ(Text(&machine.answer, "errormessage"), "<absent>") << c.name;
    EXPECT_TRUE(log_.Contains("ActionOff::PostWork: now turn off the machine...")) << c.name;
    // A refused power-off only adds a log line; the answer already sent stays status 0 with no
    // message.
    EXPECT_EQ(log_.Contains("ActionOff::PostWork: Unable to turn off machine"), !c.powerOffWorks)
        << c.name << "\n" << log_.Dump();
  }
}

}  // namespace
}  // namespace harness_testing
