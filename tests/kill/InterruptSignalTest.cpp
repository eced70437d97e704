// Ctrl+C (SIGINT) and Ctrl+\ (SIGQUIT) in the terminal the benchmark
// program was started from, sent to the built program (in its build folder,
// beside the libraries the sample plan loads) in the middle of the sample
// plan's Compile scenario: the program ends as a shutdown's SIGTERM
// ends it, with the run kept for the next start. Started in the background
// of a shell, where both signals are ignored, it leaves them ignored.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ControllerState.h"
#include "tests/kill/ProgramProcess.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignalDisposition.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramProcess;

// The workload the sample plan decrypts for its run and encrypts at its end.
constexpr char kProtected[] = "Scenarios/Compile/workload.c";
constexpr char kCompileScript[] = "Scenarios/Compile/compile.sh";

// The signals a process ignores, as a mask of bit (signal - 1).
unsigned long long IgnoredSignals(pid_t pid) {
  std::istringstream status(testing_support::ReadProcEntry(pid, "status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

class InterruptSignalTest : public testing::Test {
 protected:
  void SetUp() override {
    autostart_ = ProgramProcess::LogOnEntryFile();
    ASSERT_FALSE(autostart_.empty());
    fs::remove(autostart_);
    // The old folder goes first: it puts the previous BENCHMARK_DIR back.
    folder_.reset();
    folder_ = std::make_unique<testing_support::TempBenchmarkDir>();
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_->Path()));
    encryptedProtected_ = folder_->ReadFile(kProtected);
    ASSERT_FALSE(encryptedProtected_.empty());
  }

  void TearDown() override {
    if (folder_) ProgramProcess::KillProcessesWithBenchmarkDir(folder_->Path());
    fs::remove(autostart_);
  }

  // Whether a process of the run's folder runs the Compile scenario's
  // measured script.
  bool CompileScriptRuns() const {
    for (const pid_t pid : ProgramProcess::ProcessesWithBenchmarkDir(folder_->Path())) {
      std::string command = testing_support::ReadProcEntry(pid, "cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      if (command.find(kCompileScript) != std::string::npos) return true;
    }
    return false;
  }

  // No process started for the run's folder is left, awaited a while: a
  // script's group may still be ending as the program ends.
  bool NothingOfTheRunLeft() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ProgramProcess::ProcessesWithBenchmarkDir(folder_->Path()).empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
    }
    return true;
  }

  std::unique_ptr<testing_support::TempBenchmarkDir> folder_;
  fs::path autostart_;
  std::string encryptedProtected_;
};

// SIGINT and SIGQUIT while Compile builds from its decrypted source, after
// the run's first checkpoint: the program ends within seconds with 128 +
// the signal, its scripts ended, the workload encrypted again, no harness
// state left, and the state file and the log-on entry kept with the run
// marked for resuming, so that the next start takes it up.
TEST_F(InterruptSignalTest, InterruptOrQuitMidCompileKeepsTheRunForTheNextStart) {
  for (const int signal : {SIGINT, SIGQUIT}) {
    const std::string name = strsignal(signal);
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(SetUp());
    std::unique_ptr<ProgramProcess> started;
    {
      testing_support::ScopedSignalDisposition defaults({SIGINT, SIGQUIT}, SIG_DFL);
      started = std::make_unique<ProgramProcess>(
          ProgramProcess::Arguments{VANTORA_PROGRAM, "-p", "Interrupted", "-i", "1", "-n", "-v"},
          folder_->File("interrupted-output"));
    }
    ProgramProcess& program = *started;
    ASSERT_TRUE(program.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!(fs::exists(folder_->File("bin/ctrstate.xml")) && CompileScriptRuns()) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling pace only
    ASSERT_TRUE(CompileScriptRuns()) << folder_->ReadFile("interrupted-output");
    ASSERT_TRUE(fs::exists(folder_->File("bin/harstate.xml"))) << "the workload is decrypted while Compile runs";
    ASSERT_TRUE(folder_->ReadFile(kProtected) != encryptedProtected_) << "the workload is decrypted";

    const auto signalled = std::chrono::steady_clock::now();
    program.Signal(signal);
    EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), 128 + signal) << folder_->ReadFile("interrupted-output");
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(15));
    const std::string output = folder_->ReadFile("interrupted-output");
    EXPECT_NE(output.find("ended by signal " + std::to_string(signal)), std::string::npos) << output;
    EXPECT_TRUE(NothingOfTheRunLeft()) << "a script outlived the program";
    EXPECT_TRUE(folder_->ReadFile(kProtected) == encryptedProtected_) << "the workload is encrypted again";
    EXPECT_FALSE(fs::exists(folder_->File(std::string(kProtected) + ".enc")));
    EXPECT_FALSE(fs::exists(folder_->File("bin/harstate.xml")));
    ControllerState kept;
    ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_->File("bin/ctrstate.xml")), true)) << output;
    EXPECT_TRUE(kept.GetResume()) << "the next start must resume, not call it a reboot";
    EXPECT_FALSE(kept.GetCompletedRun());
    EXPECT_TRUE(fs::exists(autostart_)) << "the log-on entry that resumes the run is kept";
    TearDown();
  }
}

// Started with SIGINT and SIGQUIT ignored, as a shell starts a program in
// its background, the program leaves them ignored: the Ctrl+C meant for
// the terminal's foreground job does not end it, while SIGTERM still does.
TEST_F(InterruptSignalTest, InterruptAndQuitIgnoredAtStartStayIgnored) {
  std::unique_ptr<ProgramProcess> started;
  {
    testing_support::ScopedSignalDisposition background({SIGINT, SIGQUIT}, SIG_IGN);
    started = std::make_unique<ProgramProcess>(ProgramProcess::Arguments{VANTORA_PROGRAM},
                                               folder_->File("background-output"));
  }
  ProgramProcess& program = *started;
  ASSERT_TRUE(program.Started());
  // The main window shows once the program watches its signals.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& title : program.ShownWindowTitles())
      shown = shown || title == "Tovix Vantora 2012 1.0.2.128";
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
  }
  ASSERT_TRUE(shown) << folder_->ReadFile("background-output");
  const unsigned long long ignored = IgnoredSignals(program.Pid());
  EXPECT_NE(ignored & (1ull << (SIGINT - 1)), 0u) << "SIGINT is no longer ignored";
  EXPECT_NE(ignored & (1ull << (SIGQUIT - 1)), 0u) << "SIGQUIT is no longer ignored";
  // Had either been taken, the program would end with 128 + its number.
  program.Signal(SIGINT);
  program.Signal(SIGQUIT);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), 128 + SIGTERM) << folder_->ReadFile("background-output");
}

}  // namespace
