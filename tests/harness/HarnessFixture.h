#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "common/LocalMessage.h"
#include "harness/Harness.h"
#include "platform/Platform.h"
#include "platform/SysfsPowerSupply.h"
#include "platform/fake/FakeSteadyClock.h"
#include "platform/fake/RecordingInputBlocker.h"
#include "platform/fake/RecordingMachinePower.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/RecordingHandler.h"
#include "tests/support/RunLoop.h"
#include "tests/support/TempBenchmarkDir.h"

namespace harness_testing {

// A harness wired to a controller end as the benchmark program wires them,
// with the machine replaced by recording stand-ins and the power-supply
// folder by one below a temporary root (absent: a desktop). Every record the
// controller end receives is kept in `received_`, in order.
class HarnessFixture : public testing::Test {
 protected:
  HarnessFixture()
      : loop_(testing_support::CreateTestEventLoop()),
        activeLoop_(loop_.get()),
        supply_(benchmarkDir_.File("power_supply")),
        machineGuard_(machine_),
        blockerGuard_(blocker_),
        supplyGuard_(supply_) {
    WireNewHarness();
    controllerOwner_.onEvent = [this](const wxSocketEvent& event) {
      if (event.GetSocketEvent() != wxSOCKET_INPUT) return;
      MessageData record;
      if (controllerEnd_->Receive(record, 0)) received_.push_back(record);
    };
  }

  ~HarnessFixture() override {
    harness_.reset();
    controllerEnd_.reset();
    testing_support::DrainEvents();
  }

  // A fresh harness and controller end, joined as the program joins them;
  // the ones before are deleted.
  void WireNewHarness() {
    harness_ = std::make_unique<Harness>();
    controllerEnd_ = std::make_unique<LocalMessage>(&controllerOwner_, CONTROLLER_CHANNEL_ID, nullptr);
    auto* harnessEnd = new LocalMessage(harness_.get(), HARNESS_CHANNEL_ID, controllerEnd_.get());
    harness_->SetMessage(std::unique_ptr<Message>(harnessEnd));
    controllerEnd_->Connect();
    harnessEnd->Connect();
  }

  void SendToHarness(const MessageData& record) { ASSERT_TRUE(controllerEnd_->Send(record, true, 0)); }

  // Runs the event loop until the controller holds a record of `type`.
  bool WaitForRecord(uint32_t type, int timeoutMs = 5000) {
    return testing_support::RunLoopUntil([&] { return Find(type) != nullptr; },
                                         std::chrono::milliseconds(timeoutMs));
  }
  // Returns once everything the harness had been handed has been handled
  // and every record that sent has arrived: a marker queued behind the
  // harness's pending events runs after them and queues a second behind the
  // records they sent, which travel in order. What a worker thread or a
  // timer has yet to do is for the test to have awaited before.
  void AwaitHandled() {
    auto passed = std::make_shared<bool>(false);
    harness_->CallAfter([this, passed] { controllerOwner_.CallAfter([passed] { *passed = true; }); });
    ASSERT_TRUE(testing_support::RunLoopUntil([passed] { return *passed; }));
  }
  // Returns once a wait paced by `clock` has taken a turn since the call (its
  // timer woke, read the time to see whether the wait is over and, as it was
  // not, read it again to sleep for the rest) and what that turn sent has
  // arrived: a wait that would wrongly end on the time it read has ended.
  // For a wait the test knows is running.
  void AwaitClockTurn(const platform::FakeSteadyClock& clock) {
    const uint64_t before = clock.Reads();
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return clock.Reads() >= before + 2; }))
        << "no wait read the clock";
    AwaitHandled();
  }
  // Returns once every timer the harness had running when called and that
  // is due within the fake clock's longest wake has fired, and what it sent
  // has arrived. The toolkit fires due timers in the order of their ends, so
  // a marker timer that ends just after them fires after them. A wait that
  // should have stopped but runs on, or a timer that fires at once when it
  // should not, has shown itself by then.
  void AwaitTimerTurn() {
    AwaitHandled();
    struct Marker : wxTimer {
      bool fired = false;
      void Notify() override { fired = true; }
    } marker;
    marker.StartOnce(static_cast<int>(platform::FakeSteadyClock::kLongestWake.count()) + 1);
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return marker.fired; }));
    AwaitHandled();
  }

  const MessageData* Find(uint32_t type) const {
    for (const MessageData& record : received_)
      if (record.GetType() == type) return &record;
    return nullptr;
  }
  int CountOf(uint32_t type) const {
    int count = 0;
    for (const MessageData& record : received_)
      if (record.GetType() == type) ++count;
    return count;
  }
  static std::string Text(const MessageData* record, const wxString& key) {
    wxString value;
    if (record == nullptr || !record->GetString(key, value)) return "<absent>";
    return std::string(value.utf8_str());
  }
  void WritePowerSupply(const std::string& relative, const std::string& content) {
    ASSERT_TRUE(benchmarkDir_.WriteFile("power_supply/" + relative, content));
  }

  // One loop for the whole test: worker threads wake the active loop, which
  // must not come and go under them between two waits.
  std::unique_ptr<wxEventLoopBase> loop_;
  wxEventLoopActivator activeLoop_;
  testing_support::TempBenchmarkDir benchmarkDir_;
  testing_support::CapturingLog log_;
  platform::RecordingMachinePower machine_;
  platform::RecordingInputBlocker blocker_;
  platform::SysfsPowerSupply supply_;
  platform::ScopedPlatform<platform::IMachinePower> machineGuard_;
  platform::ScopedPlatform<platform::IInputBlocker> blockerGuard_;
  platform::ScopedPlatform<platform::IPowerSupply> supplyGuard_;
  testing_support::RecordingHandler controllerOwner_;
  std::unique_ptr<LocalMessage> controllerEnd_;
  std::unique_ptr<Harness> harness_;
  std::vector<MessageData> received_;
};

}  // namespace harness_testing
