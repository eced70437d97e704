/*
 * Checks RecordingProcessLauncher: it hands out pids starting at 1000 and lists what it launched.
 * It posts each end as an event rather than calling the owner, drops the ends of detached pids,
 * and refuses pids it did not launch. A launch chosen by its number can be made to fail.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <map>

#include <wx/process.h>

#include "platform/fake/RecordingProcessLauncher.h"
#include "tests/support/RunLoop.h"

namespace {

using platform::LaunchFailure;
using platform::ProcessCommand;
using platform::RecordingProcessLauncher;

// Maps each pid to the exit code of the end event it received.
class EndRecorder : public wxEvtHandler {
 public:
  EndRecorder() {
    Bind(wxEVT_END_PROCESS, [this](wxProcessEvent& event) { codes[event.GetPid()] = event.GetExitCode(); });
  }
  std::map<long, int> codes;
};

// The stand-in must deliver ends the way the real launcher does, or tests of
// its callers would pass against behaviour the programs never see.
TEST(ProcessRecordingLauncherTest, EndsAreQueuedAndDroppedLikeTheRealOnes) {
  RecordingProcessLauncher launcher;
  EndRecorder recorder;
  const long first = launcher.Launch(ProcessCommand::FromCommandLine("a"), &recorder, 1).pid;
  const long second = launcher.Launch(ProcessCommand::FromCommandLine("b"), &recorder, 1).pid;
  const long third = launcher.Launch(ProcessCommand::FromCommandLine("c"), &recorder, 1).pid;
  EXPECT_EQ(first, 1000);
  EXPECT_EQ(launcher.launched.size(), 3u);

  EXPECT_TRUE(launcher.End(first, 5));
  EXPECT_TRUE(recorder.codes.empty()) << "an end must never arrive inside the call that caused it";
  EXPECT_FALSE(launcher.Exists(first));
  launcher.Detach(second);
  // Kill still succeeds on a detached pid, but that pid's end never reaches the recorder.
  EXPECT_TRUE(launcher.Kill(second));
  EXPECT_TRUE(launcher.Kill(third));
  testing_support::DrainEvents();
  // A killed pid ends with -SIGKILL.
  EXPECT_EQ(recorder.codes, (std::map<long, int>{{first, 5}, {third, -SIGKILL}}));
  // A pid that has already ended cannot be ended again.
  EXPECT_FALSE(launcher.End(first, 0));
}

TEST(ProcessRecordingLauncherTest, RefusesWhatTheRealOneRefuses) {
  RecordingProcessLauncher launcher;
  for (long pid : {-1L, 0L, 1L, 4242L}) {
    EXPECT_FALSE(launcher.Kill(pid)) << pid;
    EXPECT_FALSE(launcher.Exists(pid)) << pid;
  }
  // Here refused holds one entry per pid in call order, including 4242, which was never launched.
  EXPECT_EQ(launcher.refused, (std::vector<long>{-1, 0, 1, 4242}));
  EXPECT_TRUE(launcher.killed.empty());
}

TEST(ProcessRecordingLauncherTest, ChosenLaunchFails) {
  RecordingProcessLauncher launcher;
  // Counting launches from 1, the second call fails; a failed launch is not added to launched, so
  // two entries remain.
  launcher.FailLaunch(2, LaunchFailure::NotExecutable);
  EndRecorder recorder;
  EXPECT_TRUE(launcher.Launch(ProcessCommand::FromCommandLine("a"), &recorder, 1).Started());
  const platform::LaunchResult failed = launcher.Launch(ProcessCommand::FromCommandLine("b"), &recorder, 1);
  EXPECT_FALSE(failed.Started());
  EXPECT_EQ(failed.failure, LaunchFailure::NotExecutable);
  EXPECT_TRUE(launcher.Launch(ProcessCommand::FromCommandLine("c"), &recorder, 1).Started());
  EXPECT_EQ(launcher.launched.size(), 2u);
}

}  // namespace
