/*
 * Checks how the harness runs an action. The status report goes out when the action starts, and
 * the answer only on a later turn of the event loop. A worker's reports and logs reach the main
 * thread in order before its answer. A halt, or destroying the harness, waits for running work and
 * still yields exactly one answer. Tests that hold a worker pass a release flag set to false and
 * free it from a second thread only after the worker shows haltEntered. That proves the halting
 * call blocks until the work returns. The answer's error message key appears only when the status
 * is positive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/ErrorTable.h"
#include "platform/SteadyClock.h"
#include "tests/harness/HarnessFixture.h"
#include "tests/harness/TestActions.h"

namespace harness_testing {
namespace {

using ActionTest = HarnessFixture;

TEST_F(ActionTest, MainThreadActionIsAnsweredAfterTheStartingHandlerReturned) {
  ASSERT_TRUE(harness_->Start(std::make_unique<QuickAction>(harness_.get(), REQUEST_CHECKPOINT, 0, "")));
  // The status report went out at once, the answer only on a later turn.
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].GetType(), MESSAGE_TYPE_STATUS);
  EXPECT_EQ(Text(&received_[0], "statusmessage"), "working");
  // Still busy until the queued answer has been handled.
  EXPECT_TRUE(harness_->IsBusy());
  ASSERT_TRUE(WaitForRecord(0x200A));
  const MessageData* answer = Find(0x200A);
  EXPECT_EQ(Text(answer, "status"), "0");
  EXPECT_EQ(Text(answer, "own"), "key");
  // Status 0 is not positive, so the answer has no error message key.
  EXPECT_EQ(Text(answer, "errormessage"), "<absent>");
  EXPECT_FALSE(harness_->IsBusy());
}

TEST_F(ActionTest, ErrorMessageOnlyForAPositiveStatus) {
  struct Case {
    const char* name;
    int status;
    const char* errorText;
    const char* expectedStatus;
    const char* expectedMessage;
  } cases[] = {
      {"failure", ERROR_LAUNCH_SCRIPT, "Unable to launch script", "1001", "Unable to launch script"},
      {"failure without text", 3, "", "3", ""},
      {"negative exit code", -5, "killed", "-5", "<absent>"},
      {"work never set a status", -1, "", "-1", "<absent>"},
  };
  // For 1001 and 3 the key is present, even when empty. For -5 and -1 it is absent, so the text
  // 'killed' that goes with a negative exit code is dropped.
  for (const Case& c : cases) {
    received_.clear();
    ASSERT_TRUE(harness_->Start(
        std::make_unique<QuickAction>(harness_.get(), REQUEST_CHECKPOINT, c.status, c.errorText)))
        << c.name;
    ASSERT_TRUE(WaitForRecord(0x200A)) << c.name;
    EXPECT_EQ(Text(Find(0x200A), "status"), c.expectedStatus) << c.name;
    EXPECT_EQ(Text(Find(0x200A), "errormessage"), c.expectedMessage) << c.name;
  }
}

TEST_F(ActionTest, WorkerReportsReachTheMainThreadInOrderBeforeTheAnswer) {
  std::atomic<bool> release{true};
  auto action = std::make_unique<WorkerAction>(harness_.get(), release);
  ASSERT_TRUE(harness_->Start(std::move(action)));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_IDLE)));
  EXPECT_FALSE(harness_->IsBusy());
  // Order matters: the status report comes first, then the worker's progress of 42, then the
  // answer. This shows worker reports are queued to the main thread ahead of the completion.
  ASSERT_EQ(received_.size(), 3u);
  EXPECT_EQ(Text(&received_[0], "statusmessage"), "Idle");
  EXPECT_EQ(Text(&received_[1], "progress"), "42");
  EXPECT_EQ(Text(&received_[1], "progressValid"), "true");
  EXPECT_EQ(Text(&received_[2], "status"), "0");
  EXPECT_TRUE(log_.Contains("WorkerAction::DoWork: worker reporting")) << log_.Dump();
  // Blocked by the work, released by the completion, both on the main thread.
  ASSERT_EQ(blocker_.calls.size(), 2u);
  EXPECT_TRUE(blocker_.calls[0].on);
  EXPECT_FALSE(blocker_.calls[1].on);
  EXPECT_TRUE(blocker_.AllOnMainThread());
}

TEST_F(ActionTest, WorkRunsOffTheMainThread) {
  std::atomic<bool> release{true};
  // Null owner: Start is called on the action directly, and only the thread its work ran on is
  // checked.
  auto action = std::make_unique<WorkerAction>(nullptr, release);
  action->Start();
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return action->workReturned.load(); }));
  EXPECT_FALSE(action->ranOnMainThread);
}

TEST_F(ActionTest, HaltWaitsForTheWorkAndOneAnswerFollows) {
  std::atomic<bool> release{false};
  auto action = std::make_unique<WorkerAction>(harness_.get(), release);
  WorkerAction* worker = action.get();
  ASSERT_TRUE(harness_->Start(std::move(action)));
  // Halting before the work had begun would not exercise the wait.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return worker->workStarted.load(); }));
  // The releaser frees the work only once Halt has begun. If Halt returned without waiting,
  // workReturned would still be false at the check below.
  std::thread releaser([&] {
    worker->haltEntered.wait(false);
    release = true;
    release.notify_all();
  });
  harness_->Halt();
  EXPECT_TRUE(worker->workReturned);
  releaser.join();
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_IDLE)));
  AwaitHandled();
  // AwaitHandled lets any further queued events run, so a second answer from both the halt and the
  // completion would be counted.
  EXPECT_EQ(CountOf(GetResponseId(REQUEST_IDLE)), 1);
  EXPECT_FALSE(harness_->IsBusy());
  EXPECT_FALSE(blocker_.blocked);
  EXPECT_TRUE(blocker_.AllOnMainThread());
}

TEST_F(ActionTest, HaltedWorkerAnswersWithTheStatusItHadWhenStopped) {
  auto action = std::make_unique<StoppableWorkerAction>(harness_.get());
  StoppableWorkerAction* worker = action.get();
  ASSERT_TRUE(harness_->Start(std::move(action)));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return worker->workStarted.load(); }));
  // Halted by message rather than by calling Halt directly. The answer carries the status and text
  // the worker held when stopped.
  SendToHarness(MessageData(INTERRUPT_HALT));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_SYSTEM_INFO)));
  AwaitHandled();
  EXPECT_EQ(CountOf(GetResponseId(REQUEST_SYSTEM_INFO)), 1);
  EXPECT_EQ(Text(Find(GetResponseId(REQUEST_SYSTEM_INFO)), "status"), "3000");
  EXPECT_EQ(Text(Find(GetResponseId(REQUEST_SYSTEM_INFO)), "errormessage"), "stopped");
}

TEST_F(ActionTest, DestroyingTheHarnessWaitsForARunningWorker) {
  std::atomic<bool> release{false};
  auto action = std::make_unique<WorkerAction>(harness_.get(), release);
  WorkerAction* worker = action.get();
  ASSERT_TRUE(harness_->Start(std::move(action)));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return worker->workStarted.load(); }));
  std::atomic<bool> finished{false};
  // The flag lives on the test's stack, so it can still be read after the harness and the action
  // are gone.
  worker->finishedOutside = &finished;
  std::thread releaser([&] {
    worker->haltEntered.wait(false);
    release = true;
    release.notify_all();
  });
  // The destructor halts the action, which joins the worker before the
  // action's memory goes away.
  harness_.reset();
  EXPECT_TRUE(finished);
  releaser.join();
  testing_support::DrainEvents();
}

TEST_F(ActionTest, HaltedMainThreadActionIsAnsweredOnce) {
  ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_CHECKPOINT)));
  SendToHarness(MessageData(INTERRUPT_HALT));
  ASSERT_TRUE(WaitForRecord(0x200A));
  AwaitHandled();
  EXPECT_EQ(CountOf(0x200A), 1);
  // -1 is the status of an action whose work never set one, as in the status table above.
  EXPECT_EQ(Text(Find(0x200A), "status"), "-1");
}

TEST_F(ActionTest, StrayCompletionDoesNotAnswerANewerAction) {
  ASSERT_TRUE(harness_->Start(std::make_unique<PendingAction>(harness_.get(), REQUEST_CHECKPOINT)));
  // A completion of some other request, as a late duplicate would be.
  wxCommandEvent stray(wxEVT_MENU, EVENT_ACTION_DONE);
  stray.SetInt(static_cast<int>(REQUEST_SCREEN_CAPTURE));
  harness_->QueueEvent(stray.Clone());
  AwaitHandled();
  // The completion names a different request, so the pending checkpoint action stays unanswered
  // and busy.
  EXPECT_EQ(CountOf(0x200A), 0);
  EXPECT_TRUE(harness_->IsBusy());
}

TEST_F(ActionTest, StatusAnimationCyclesThroughFourTexts) {
  class AnimatedAction : public ActionNormal {
   public:
    explicit AnimatedAction(wxEvtHandler* owner) : ActionNormal(owner, EVENT_ACTION_DONE) {
      requestId_ = REQUEST_SECURITY;
      CreateStatusAnimation("Integrity Check", 20, 10);
    }
    // Start and DoWork do nothing, so no answer ever comes and only the animation's status reports
    // arrive.
    void Start() override {}
    void DoWork() override {}
  };
  platform::SteadyClock clock;
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard(clock);
  ASSERT_TRUE(harness_->Start(std::make_unique<AnimatedAction>(harness_.get())));
  // Six reports cover one full cycle of four texts plus two more, which shows the text wraps back
  // to the bare label after three dots.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return received_.size() >= 6; }));
  std::vector<std::string> texts;
  for (size_t i = 0; i < 6; ++i) texts.push_back(Text(&received_[i], "statusmessage"));
  EXPECT_EQ(texts, (std::vector<std::string>{"Integrity Check", "Integrity Check.", "Integrity Check..",
                                             "Integrity Check...", "Integrity Check",
                                             "Integrity Check."}));
}

}  // namespace
}  // namespace harness_testing
