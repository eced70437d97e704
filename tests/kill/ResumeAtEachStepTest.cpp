// The sample plan, run by the built program, ended from outside at each of
// its steps (a shutdown's SIGTERM, Ctrl+C, the display's end) and started
// again as its log-on entry starts it: the resumed run takes again what the
// steps after its last save undid and completes with every score, the
// protected workload back in its shipped encrypted form. A script edited
// while the kept run waits for its resume ends the run with the security
// error, never a valid result.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ErrorTable.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/kill/ProgramProcess.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignalDisposition.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramProcess;

// The workload the sample plan decrypts for its run and encrypts at its end.
constexpr char kProtected[] = "Scenarios/Compile/workload.c";
constexpr char kStateFile[] = "bin/ctrstate.xml";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How the run is ended from outside.
enum class Ending { kTerminate, kInterrupt, kDisplay };

struct StepRow {
  const char* name;
  // The step is under way when a process of the run's folder runs this
  // script, or, for a step the harness takes itself, once the program's
  // output holds this text.
  const char* script;
  const char* output;
  Ending ending;
};

// Every step of the sample plan, in order. A step the
// harness takes itself lasts moments: the signal may arrive during the next
// one, which is as good a point to end at.
const StepRow kSteps[] = {
    {"SystemDescription", nullptr, "requesting system information from the harness", Ending::kInterrupt},
    {"SecurityOfCompress", nullptr, "performing security check on Compress scenario", Ending::kTerminate},
    {"SecurityOfSort", nullptr, "performing security check on Sort scenario", Ending::kInterrupt},
    {"Decrypt", nullptr, "(decrypting applications)", Ending::kTerminate},
    {"InitializeOfCompress", "Scenarios/Compress/prepare.sh", nullptr, Ending::kDisplay},
    {"InitializeOfSort", "Scenarios/Sort/prepare.sh", nullptr, Ending::kTerminate},
    {"ScriptsOfCompress", "Scenarios/Compress/compress.sh", nullptr, Ending::kTerminate},
    {"ScriptsOfCompile", "Scenarios/Compile/compile.sh", nullptr, Ending::kInterrupt},
    {"ScriptsOfSort", "Scenarios/Sort/sort.sh", nullptr, Ending::kDisplay},
    {"VerifyOfCompress", "Scenarios/Compress/check.sh", nullptr, Ending::kTerminate},
    {"VerifyOfCompile", "Scenarios/Compile/check.sh", nullptr, Ending::kDisplay},
    {"VerifyOfSort", "Scenarios/Sort/check.sh", nullptr, Ending::kInterrupt},
};

// The row's name in the test's output.
void PrintTo(const StepRow& row, std::ostream* out) { *out << row.name; }

class ResumeAtEachStepTest : public testing::Test {
 protected:
  void SetUp() override {
    autostart_ = ProgramProcess::LogOnEntryFile();
    ASSERT_FALSE(autostart_.empty());
    fs::remove(autostart_);
    folder_ = std::make_unique<testing_support::TempBenchmarkDir>();
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_->Path()));
    encryptedProtected_ = ReadBytes(folder_->File(kProtected));
    ASSERT_FALSE(encryptedProtected_.empty());
  }

  void TearDown() override {
    if (folder_) ProgramProcess::KillProcessesWithBenchmarkDir(folder_->Path());
    fs::remove(autostart_);
  }

  // Whether a process of the run's folder runs `script`.
  bool ScriptRuns(const std::string& script) const {
    for (const pid_t pid : ProgramProcess::ProcessesWithBenchmarkDir(folder_->Path())) {
      std::string command = testing_support::ReadProcEntry(pid, "cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      if (command.find(script) != std::string::npos) return true;
    }
    return false;
  }

  // Runs the sample plan for one iteration and ends it as `row` says once
  // its step is under way: the program ends at once, the run kept for its
  // resume with the workload encrypted.
  void EndRunAt(const StepRow& row) {
    testing_support::OwnXServer server(folder_->File("xvfb-output"));
    const std::string display = server.WaitForDisplay();
    ASSERT_FALSE(display.empty()) << folder_->ReadFile("xvfb-output");
    std::unique_ptr<ProgramProcess> started;
    {
      testing_support::ScopedSignalDisposition defaults({SIGINT}, SIG_DFL);
      started = std::make_unique<ProgramProcess>(
          ProgramProcess::Arguments{"env", "DISPLAY=" + display, VANTORA_PROGRAM, "-p", "Resumed", "-i",
                                    "1", "-n", "-v"},
          folder_->File("ended-output"));
    }
    ProgramProcess& program = *started;
    ASSERT_TRUE(program.Started());
    const auto underWay = [&] {
      return row.script != nullptr ? ScriptRuns(row.script)
                                   : folder_->ReadFile("ended-output").find(row.output) != std::string::npos;
    };
    // The program ending first (a failed step) ends the wait too.
    const auto ended = [&] {
      return testing_support::ReadProcEntry(program.Pid(), "stat").find(") Z") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!underWay() && !ended() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling pace only
    ASSERT_TRUE(underWay()) << folder_->ReadFile("ended-output");
    int status = 1;
    if (row.ending == Ending::kDisplay) {
      server.Signal(SIGTERM);
    } else {
      const int signal = row.ending == Ending::kInterrupt ? SIGINT : SIGTERM;
      program.Signal(signal);
      status = 128 + signal;
    }
    EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), status) << folder_->ReadFile("ended-output");
    ControllerState kept;
    ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_->File(kStateFile)), true)) << folder_->ReadFile("ended-output");
    EXPECT_TRUE(kept.GetResume());
    EXPECT_TRUE(fs::exists(autostart_));
    EXPECT_EQ(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << "the workload is encrypted again";
  }

  // Starts the log-on entry's command and waits for its end, confirming its
  // boxes (the program, in its build folder, has no result browser beside
  // it: a completed run ends with a box); with `machineLog`, until it
  // records a reboot, then ended as the shutdown would end it.
  void StartFromTheLogOnEntry(const std::string& output, const std::string& machineLog = "") {
    ASSERT_TRUE(fs::exists(autostart_));
    ProgramProcess::Arguments arguments = ProgramProcess::ParseExecLine(ReadBytes(autostart_));
    ASSERT_GE(arguments.size(), 2u) << ReadBytes(autostart_);
    if (!machineLog.empty())
      arguments.insert(arguments.begin(), {"env", "VANTORA_MACHINE_CONTROL=record:" + machineLog});
    ProgramProcess program(arguments, folder_->File(output));
    ASSERT_TRUE(program.Started());
    if (machineLog.empty()) {
      EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(5), folder_->Path()))
          << folder_->ReadFile(output);
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (ReadBytes(machineLog).find("reboot") == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
    EXPECT_NE(ReadBytes(machineLog).find("reboot"), std::string::npos) << folder_->ReadFile(output);
    program.Signal(SIGTERM);
    program.WaitForExit(std::chrono::minutes(1));
  }

  // The results file the kept run writes to.
  std::string ResultsFileName() const {
    ControllerState kept;
    if (!kept.Read(wxString::FromUTF8(folder_->File(kStateFile)), true)) return std::string();
    return std::string(kept.GetResultsFileName().GetFullPath().utf8_str());
  }

  std::unique_ptr<testing_support::TempBenchmarkDir> folder_;
  fs::path autostart_;
  std::string encryptedProtected_;
};

class ResumeAtEachStep : public ResumeAtEachStepTest, public testing::WithParamInterface<StepRow> {};

// Ended at the step, the run resumes from the log-on entry and completes:
// error 0, a result and a score for each of the three scenarios and the
// overall score, the workload encrypted as shipped, nothing left to resume.
TEST_P(ResumeAtEachStep, ResumedRunCompletesWithEveryScore) {
  const StepRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(EndRunAt(row));
  const std::string resultsFile = ResultsFileName();
  ASSERT_FALSE(resultsFile.empty());
  ASSERT_NO_FATAL_FAILURE(StartFromTheLogOnEntry("resumed-output"));
  const std::string resumed = folder_->ReadFile("resumed-output");
  EXPECT_NE(resumed.find("Test completed."), std::string::npos) << resumed;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true)) << resumed;
  EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage() << "\n" << resumed;
  EXPECT_TRUE(results.GetValid());
  EXPECT_EQ(results.GetResults().size(), 3u) << resumed;
  EXPECT_EQ(results.GetScenarioScores().size(), 3u) << resumed;
  EXPECT_GT(results.GetOverallScore(), 0.0) << resumed;
  EXPECT_EQ(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << "the workload ends encrypted as shipped";
  EXPECT_FALSE(fs::exists(folder_->File(kStateFile))) << resumed;
  EXPECT_FALSE(fs::exists(autostart_)) << resumed;
}

INSTANTIATE_TEST_SUITE_P(SamplePlan, ResumeAtEachStep, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<StepRow>& step) { return std::string(step.param.name); });

// A script of a scenario the resumed run still runs, edited while the kept
// run waits (the program stopped, nothing racing): the resume checks it
// against its signed hash list before it runs again and ends the run with
// the security error; the results file never calls the run clean.
TEST_F(ResumeAtEachStepTest, ScriptEditedWhileTheRunWaitsEndsTheResumeWithTheSecurityError) {
  ASSERT_NO_FATAL_FAILURE(EndRunAt({"ScriptsOfCompress", "Scenarios/Compress/compress.sh", nullptr,
                                    Ending::kTerminate}));
  const std::string resultsFile = ResultsFileName();
  ASSERT_FALSE(resultsFile.empty());
  // Sort has not run its scripts yet; its workload script is one of its
  // hashed files.
  std::ofstream(folder_->File("Scenarios/Sort/sort.sh"), std::ios::app) << "# edited while the run waits\n";
  ASSERT_NO_FATAL_FAILURE(StartFromTheLogOnEntry("resumed-output", folder_->File("machine.log")));
  const std::string resumed = folder_->ReadFile("resumed-output");
  EXPECT_EQ(resumed.find("Test completed."), std::string::npos) << resumed;
  EXPECT_NE(resumed.find("performing security check on Sort scenario"), std::string::npos) << resumed;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true)) << resumed;
  EXPECT_EQ(results.GetErrorCode(), ERROR_INTEGRITY_CHECK) << results.GetErrorMessage() << "\n" << resumed;
  EXPECT_EQ(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << "the workload is encrypted again";
}

}  // namespace
