#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/process.h>

#include "platform/ProcessLauncher.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/RunLoop.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tests/support/ProcessProbe.h"

namespace {

using platform::LaunchFailure;
using platform::ProcessCommand;
using platform::ProcessLauncher;
using testing_support::RunLoopUntil;

constexpr int kEndEventId = 6100;
constexpr auto kWait = std::chrono::milliseconds(10000);

// Collects the process ends it is told about, and whether one came while a
// launch was still under way.
class EndRecorder : public wxEvtHandler {
 public:
  EndRecorder() { Bind(wxEVT_END_PROCESS, &EndRecorder::OnEnd, this); }

  std::map<long, int> codes;
  std::vector<int> eventIds;
  int endsDuringLaunch = 0;
  bool launching = false;

 private:
  void OnEnd(wxProcessEvent& event) {
    if (launching) ++endsDuringLaunch;
    codes[event.GetPid()] = event.GetExitCode();
    eventIds.push_back(event.GetId());
  }
};

ProcessCommand FakeWorkload(std::vector<wxString> arguments) {
  ProcessCommand command;
  command.arguments.push_back(VANTORA_FAKE_WORKLOAD);
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  return command;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using testing_support::IsAlive;

class ProcessLauncherTest : public testing::Test {
 protected:
  ProcessLauncher launcher;
  EndRecorder recorder;
  testing_support::TempBenchmarkDir dir;

  long Launch(const ProcessCommand& command) {
    recorder.launching = true;
    const platform::LaunchResult result = launcher.Launch(command, &recorder, kEndEventId);
    recorder.launching = false;
    EXPECT_TRUE(result.Started()) << command.arguments.front();
    return result.pid;
  }

  bool WaitForEnd(long pid) {
    return RunLoopUntil([&] { return recorder.codes.count(pid) > 0; }, kWait);
  }

  // Kills what a failed case may have left behind.
  void TearDown() override {
    for (long pid : leftovers) {
      if (launcher.Exists(pid)) launcher.Kill(pid);
    }
  }
  std::vector<long> leftovers;
};

TEST_F(ProcessLauncherTest, ExitCodesReachTheOwnerThroughTheEventLoop) {
  struct Case {
    const char* name;
    std::vector<wxString> arguments;
    int expected;
  } cases[] = {
      {"success", {"--exit", "0"}, 0},
      {"small failure", {"--exit", "7"}, 7},
      {"after a sleep", {"--sleep-ms", "100", "--exit", "3"}, 3},
      {"exit 255 reads -1", {"--exit", "255"}, -1},
      {"exit 200 reads as a signed byte", {"--exit", "200"}, -56},
      {"ended by SIGTERM", {"--raise", "15"}, -15},
      {"ended by SIGKILL", {"--raise", "9"}, -9},
  };
  for (const Case& c : cases) {
    const long pid = Launch(FakeWorkload(c.arguments));
    ASSERT_GT(pid, 1) << c.name;
    ASSERT_TRUE(WaitForEnd(pid)) << c.name;
    EXPECT_EQ(recorder.codes[pid], c.expected) << c.name;
    EXPECT_EQ(recorder.eventIds.back(), kEndEventId) << c.name;
    EXPECT_FALSE(launcher.Exists(pid)) << c.name;
  }
  EXPECT_EQ(recorder.endsDuringLaunch, 0);
}

TEST_F(ProcessLauncherTest, ProgramsThatCannotRunAreReportedBeforeLaunch) {
  ASSERT_TRUE(dir.WriteFile("plain.txt", "#!/bin/sh\nexit 0\n"));
  ASSERT_EQ(chmod(dir.File("plain.txt").c_str(), 0644), 0);
  ASSERT_TRUE(dir.WriteFile("tools/keep", ""));
  struct Case {
    const char* name;
    wxString program;
    wxString workingFolder;
    LaunchFailure expected;
  } cases[] = {
      {"absolute path that does not exist", dir.PathText() + "/missing-script", "", LaunchFailure::NotFound},
      {"bare name on no PATH folder", "vantora-no-such-program-9f3a", "", LaunchFailure::NotFound},
      {"file without execute permission", dir.PathText() + "/plain.txt", "", LaunchFailure::NotExecutable},
      {"a folder", dir.PathText() + "/tools", "", LaunchFailure::NotExecutable},
      {"relative to the working folder", "./plain.txt", dir.PathText(), LaunchFailure::NotExecutable},
      {"empty command", "", "", LaunchFailure::NotFound},
  };
  for (const Case& c : cases) {
    testing_support::CapturingLog log;
    ProcessCommand command;
    if (!c.program.empty()) command.arguments.push_back(c.program);
    command.workingFolder = c.workingFolder;
    const platform::LaunchResult result = launcher.Launch(command, &recorder, kEndEventId);
    EXPECT_EQ(result.pid, 0) << c.name;
    EXPECT_EQ(result.failure, c.expected) << c.name;
    EXPECT_TRUE(log.Contains("ProcessLauncher::Launch: ")) << c.name << "\n" << log.Dump();
  }
  testing_support::DrainEvents();
  EXPECT_TRUE(recorder.codes.empty());
}

TEST_F(ProcessLauncherTest, BareNamesAreFoundOnPath) {
  const long pid = Launch(ProcessCommand::FromCommandLine("true"));
  ASSERT_TRUE(WaitForEnd(pid));
  EXPECT_EQ(recorder.codes[pid], 0);
}

// A bare name is looked up on the PATH the command gives its program, as a
// shell does for "PATH=... name": a folder there is searched first, and a
// folder that is only on our own PATH is not searched then.
TEST_F(ProcessLauncherTest, BareNamesAreFoundOnTheCommandsPath) {
  ASSERT_TRUE(dir.WriteFile("tools/vantora-path-probe", "#!/bin/sh\nexit 7\n"));
  ASSERT_EQ(chmod(dir.File("tools/vantora-path-probe").c_str(), 0755), 0);
  ProcessCommand command = ProcessCommand::FromCommandLine("vantora-path-probe");
  command.environment.push_back({"PATH", dir.PathText() + "/tools:/usr/bin:/bin"});
  const long pid = Launch(command);
  ASSERT_TRUE(WaitForEnd(pid));
  EXPECT_EQ(recorder.codes[pid], 7);

  ProcessCommand elsewhere = ProcessCommand::FromCommandLine("true");
  elsewhere.environment.push_back({"PATH", dir.PathText() + "/tools"});
  testing_support::CapturingLog log;
  const platform::LaunchResult result = launcher.Launch(elsewhere, &recorder, kEndEventId);
  EXPECT_FALSE(result.Started());
  EXPECT_EQ(result.failure, LaunchFailure::NotFound);
}

// The fastest programs may have ended before the launch call returns; their
// ends must still arrive, afterwards, once each.
TEST_F(ProcessLauncherTest, AnImmediateExitIsNotLost) {
  std::vector<long> pids;
  for (int i = 0; i < 25; ++i) pids.push_back(Launch(ProcessCommand::FromCommandLine("/bin/true")));
  for (int i = 0; i < 5; ++i) pids.push_back(Launch(FakeWorkload({"--exit", "4"})));
  ASSERT_TRUE(RunLoopUntil([&] { return recorder.codes.size() == pids.size(); }, kWait));
  for (size_t i = 0; i < pids.size(); ++i)
    EXPECT_EQ(recorder.codes[pids[i]], i < 25 ? 0 : 4) << "launch " << i;
  EXPECT_EQ(recorder.eventIds.size(), pids.size());
  EXPECT_EQ(recorder.endsDuringLaunch, 0);
}

// The event loop learns of ended programs a batch at a time: more programs
// than one batch, ending together, each reach the owner once with their own
// exit code.
TEST_F(ProcessLauncherTest, ManyEndsAtOnceAllArrive) {
  std::vector<long> pids;
  for (int i = 0; i < 90; ++i)
    pids.push_back(Launch(FakeWorkload({"--sleep-ms", "200", "--exit", i % 3 == 0 ? "5" : "0"})));
  ASSERT_TRUE(RunLoopUntil([&] { return recorder.codes.size() == pids.size(); }, kWait));
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(recorder.codes[pids[i]], i % 3 == 0 ? 5 : 0) << "launch " << i;
    EXPECT_FALSE(launcher.Exists(pids[i])) << "launch " << i;
  }
  EXPECT_EQ(recorder.eventIds.size(), pids.size());
  EXPECT_EQ(recorder.endsDuringLaunch, 0);
}

TEST_F(ProcessLauncherTest, WorkingFolderAndEnvironmentReachTheProgram) {
  ProcessCommand command = FakeWorkload({"--cwd-file", dir.PathText() + "/cwd", "--env-file",
                                         "VANTORA_TEST_VALUE", dir.PathText() + "/env"});
  ASSERT_TRUE(dir.WriteFile("work/keep", ""));
  command.workingFolder = dir.PathText() + "/work";
  command.environment.push_back({"VANTORA_TEST_VALUE", "a b;$(x)"});
  const long pid = Launch(command);
  ASSERT_TRUE(WaitForEnd(pid));
  EXPECT_EQ(recorder.codes[pid], 0);
  char real[4096];
  ASSERT_NE(realpath(dir.File("work").c_str(), real), nullptr);
  EXPECT_EQ(ReadAll(dir.File("cwd")), real);
  EXPECT_EQ(ReadAll(dir.File("env")), "a b;$(x)");
}

// Folder and environment texts pass through the locale's conversion in the
// child: a text it would alter is refused, never passed on changed.
TEST_F(ProcessLauncherTest, TextsArriveExactlyOrTheLaunchIsRefused) {
  const wxString folder = dir.PathText() + wxString::FromUTF8("/d\xC3\xA9j\xC3\xA0");
  ASSERT_TRUE(dir.WriteFile("d\xC3\xA9j\xC3\xA0/keep", ""));
  struct Case {
    const char* name;
    wxString workingFolder;
    wxString variable;
    wxString value;
    bool mayStart;
  } cases[] = {
      {"non-ASCII value", "", "VANTORA_TEST_VALUE", wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e"), true},
      {"non-ASCII folder", folder, "VANTORA_TEST_VALUE", "x", true},
      {"name with =", "", "A=B", "x", false},
      {"empty name", "", "", "x", false},
  };
  for (const Case& c : cases) {
    testing_support::CapturingLog log;
    ProcessCommand command = FakeWorkload({"--cwd-file", dir.PathText() + "/cwd", "--env-file",
                                           "VANTORA_TEST_VALUE", dir.PathText() + "/env"});
    command.workingFolder = c.workingFolder;
    command.environment.push_back({c.variable, c.value});
    const platform::LaunchResult result = launcher.Launch(command, &recorder, kEndEventId);
    if (!result.Started()) {
      EXPECT_EQ(result.failure, LaunchFailure::BadText) << c.name;
      EXPECT_TRUE(log.Contains("ProcessLauncher::Launch: ")) << c.name;
      continue;
    }
    ASSERT_TRUE(c.mayStart) << c.name;
    ASSERT_TRUE(WaitForEnd(result.pid)) << c.name;
    EXPECT_EQ(ReadAll(dir.File("env")), std::string(c.value.utf8_str())) << c.name;
    if (!c.workingFolder.empty()) {
      char real[4096];
      ASSERT_NE(realpath(c.workingFolder.utf8_str(), real), nullptr);
      EXPECT_EQ(ReadAll(dir.File("cwd")), real) << c.name;
    }
  }
}

// The masks of one status line of /proc ("SigIgn:", ...), as a number.
unsigned long long SignalMask(const std::string& status, const std::string& name) {
  const size_t at = status.find(name + ":\t");
  return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + name.size() + 2), nullptr, 16);
}

unsigned long long Bit(int signal) { return 1ULL << (signal - 1); }

// A program starts with no signal blocked and none handled, whatever this
// process blocks or handles; what it ignored when the launcher was made
// stays ignored, as under nohup.
TEST_F(ProcessLauncherTest, ProgramsStartWithDefaultSignalsExceptWhatWeIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction handle {};
  handle.sa_handler = [](int) {};
  struct sigaction formerHangUp {};
  struct sigaction formerUser1 {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &formerHangUp), 0);
  ASSERT_EQ(sigaction(SIGUSR1, &handle, &formerUser1), 0);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  sigset_t formerMask;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &formerMask), 0);
  const unsigned long long ignoredHere = SignalMask(ReadAll("/proc/self/status"), "SigIgn");

  ProcessCommand command;
  command.arguments = {"/bin/sh", "-c", "exec cat /proc/self/status > \"$0\"", dir.PathText() + "/status"};
  {
    // Made after the changes: what a launcher passes on ignored is fixed
    // when it is made.
    ProcessLauncher madeNow;
    const platform::LaunchResult result = madeNow.Launch(command, &recorder, kEndEventId);
    EXPECT_TRUE(result.Started());
    EXPECT_TRUE(result.Started() && WaitForEnd(result.pid));
  }
  sigaction(SIGHUP, &formerHangUp, nullptr);
  sigaction(SIGUSR1, &formerUser1, nullptr);
  pthread_sigmask(SIG_SETMASK, &formerMask, nullptr);

  // Signals 1-31: the C library's spawn leaves its own two after them
  // ignored.
  const unsigned long long standard = Bit(32) - 1;
  const std::string status = ReadAll(dir.File("status"));
  EXPECT_EQ(SignalMask(status, "SigBlk"), 0u) << status;
  EXPECT_EQ(SignalMask(status, "SigCgt"), 0u) << status;
  EXPECT_EQ(SignalMask(status, "SigIgn") & standard, ignoredHere & standard) << status;
  EXPECT_NE(SignalMask(status, "SigIgn") & Bit(SIGHUP), 0u) << status;
  EXPECT_EQ(SignalMask(status, "SigIgn") & Bit(SIGUSR1), 0u) << status;
}

TEST_F(ProcessLauncherTest, KillEndsTheWholeGroupAndNothingElse) {
  const long sentinel = Launch(FakeWorkload({"--sleep-ms", "60000"}));
  leftovers.push_back(sentinel);
  const long pid = Launch(FakeWorkload({"--spawn-child-sleep", "60000", "--child-pidfile",
                                        dir.PathText() + "/child", "--sleep-ms", "60000"}));
  leftovers.push_back(pid);
  ASSERT_TRUE(RunLoopUntil([&] { return !ReadAll(dir.File("child")).empty(); }, kWait));
  const long child = std::stol(ReadAll(dir.File("child")));
  ASSERT_TRUE(IsAlive(child));
  ASSERT_TRUE(launcher.Exists(pid));

  EXPECT_TRUE(launcher.Kill(pid));
  ASSERT_TRUE(WaitForEnd(pid));
  EXPECT_EQ(recorder.codes[pid], -SIGKILL);
  EXPECT_TRUE(RunLoopUntil([&] { return !IsAlive(child); }, kWait)) << "the script's child outlived the kill";
  EXPECT_TRUE(IsAlive(sentinel));
  EXPECT_TRUE(launcher.Exists(sentinel));

  EXPECT_TRUE(launcher.Kill(sentinel));
  EXPECT_TRUE(WaitForEnd(sentinel));
}

// Right after the launch the child may not yet lead a group of its own; a
// kill at that moment must still stop it.
TEST_F(ProcessLauncherTest, KillRightAfterLaunchStopsTheProgram) {
  std::vector<long> pids;
  for (int i = 0; i < 10; ++i) {
    const long pid = Launch(FakeWorkload({"--sleep-ms", "60000"}));
    leftovers.push_back(pid);
    EXPECT_TRUE(launcher.Kill(pid)) << "launch " << i;
    pids.push_back(pid);
  }
  ASSERT_TRUE(RunLoopUntil([&] { return recorder.codes.size() == pids.size(); }, kWait));
  for (long pid : pids) EXPECT_EQ(recorder.codes[pid], -SIGKILL) << pid;
}

// A script that ended on its own may leave work running in its group; a kill
// in the same turn of the event loop still reaches that work.
TEST_F(ProcessLauncherTest, KillAfterTheLeaderEndedStillReachesItsGroup) {
  // Bound before the start: the end may be handed out on the first turn
  // after the leader has gone.
  long killedFrom = 0;
  recorder.Bind(wxEVT_END_PROCESS, [&](wxProcessEvent& event) {
    event.Skip();
    killedFrom = event.GetPid();
    launcher.Kill(event.GetPid());
  });
  const long pid = Launch(FakeWorkload({"--spawn-child-sleep", "60000", "--child-pidfile",
                                        dir.PathText() + "/child"}));
  leftovers.push_back(pid);
  ASSERT_TRUE(WaitForEnd(pid));
  EXPECT_EQ(killedFrom, pid);
  // The leader wrote its child's pid before it ended.
  const std::string childText = ReadAll(dir.File("child"));
  ASSERT_FALSE(childText.empty());
  const long child = std::stol(childText);
  EXPECT_TRUE(RunLoopUntil([&] { return !IsAlive(child); }, kWait));
}

TEST_F(ProcessLauncherTest, RefusesToSignalWhatItDidNotStart) {
  const long sentinel = Launch(FakeWorkload({"--sleep-ms", "60000"}));
  leftovers.push_back(sentinel);
  struct Case {
    const char* name;
    long pid;
  } cases[] = {
      {"every process (-1)", -1},
      {"our own group (0)", 0},
      {"init", 1},
      {"a negative group id", -static_cast<long>(sentinel)},
      {"ourselves", static_cast<long>(getpid())},
      {"our own group", static_cast<long>(getpgrp())},
      {"our parent", static_cast<long>(getppid())},
  };
  for (const Case& c : cases) {
    testing_support::CapturingLog log;
    EXPECT_FALSE(launcher.Exists(c.pid)) << c.name;
    EXPECT_FALSE(launcher.Kill(c.pid)) << c.name;
    EXPECT_TRUE(log.Contains("ProcessLauncher::Kill: refusing")) << c.name << "\n" << log.Dump();
  }
  EXPECT_TRUE(IsAlive(sentinel));
  EXPECT_TRUE(IsAlive(getppid()));

  // Once its end has been handed out, a pid is no longer ours to signal.
  EXPECT_TRUE(launcher.Kill(sentinel));
  ASSERT_TRUE(WaitForEnd(sentinel));
  EXPECT_FALSE(launcher.Kill(sentinel));
}

TEST_F(ProcessLauncherTest, EndsAfterDetachOrAfterTheOwnerIsGoneDoNothing) {
  const long detached = Launch(FakeWorkload({"--sleep-ms", "50"}));
  launcher.Detach(detached);

  auto owner = std::make_unique<EndRecorder>();
  const long orphan = launcher.Launch(FakeWorkload({"--sleep-ms", "50"}), owner.get(), kEndEventId).pid;
  ASSERT_GT(orphan, 1);
  owner.reset();

  const long witness = Launch(FakeWorkload({"--sleep-ms", "300"}));
  ASSERT_TRUE(WaitForEnd(witness));
  testing_support::DrainEvents();
  EXPECT_EQ(recorder.codes.count(detached), 0u);
  EXPECT_EQ(recorder.codes.size(), 1u);
  EXPECT_FALSE(launcher.Exists(detached));
  EXPECT_FALSE(launcher.Exists(orphan));
}

// A launcher that goes away before its programs end must not be reached by
// their ends.
TEST_F(ProcessLauncherTest, EndsAfterTheLauncherIsGoneDoNothing) {
  long pid = 0;
  {
    ProcessLauncher shortLived;
    pid = shortLived.Launch(FakeWorkload({"--sleep-ms", "50"}), &recorder, kEndEventId).pid;
    ASSERT_GT(pid, 1);
  }
  const long witness = Launch(FakeWorkload({"--sleep-ms", "300"}));
  ASSERT_TRUE(WaitForEnd(witness));
  testing_support::DrainEvents();
  EXPECT_EQ(recorder.codes.count(pid), 0u);
}

}  // namespace
