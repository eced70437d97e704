// The plan's automation program, which the error state runs and waits for,
// ends with the benchmark program however that ends, even when it ignores
// the request to end, and so does what it started in a session of its own;
// when the program was killed outright, the next start ends them.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/OwnXServer.h"
#include "tests/kill/ProgramProcess.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramProcess;

// How long a program has to get to the automation program, and how long
// the automation program may take to go once it must.
constexpr auto kLimit = std::chrono::minutes(2);
constexpr auto kGoneLimit = std::chrono::seconds(60);

// Fails (a script error) the first time and measures at once after that.
constexpr char kFlakyScript[] =
    "/bin/sh -c 'if [ -e \"$BENCHMARK_DIR/failed-once\" ]; then . \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; "
    "measure flaky 1 quick true; exit 0; fi; touch \"$BENCHMARK_DIR/failed-once\"; exit 255'";

// Ignores SIGTERM, as do the sleep it becomes and the child it leaves in a
// session of its own, and says who they are once both run.
constexpr char kStubbornAutomation[] =
    "#!/bin/sh\ntrap '' TERM\n"
    "setsid sh -c 'echo $$ > \"$BENCHMARK_DIR/child.tmp\"; "
    "mv \"$BENCHMARK_DIR/child.tmp\" \"$BENCHMARK_DIR/automation-child.pid\"; exec sleep 600' "
    "< /dev/null > /dev/null 2>&1 &\n"
    "while [ ! -e \"$BENCHMARK_DIR/automation-child.pid\" ]; do sleep 0.05; done\n"
    "echo $$ > \"$BENCHMARK_DIR/automation.pid\"\nexec sleep 600\n";

// Waits until `condition` holds, at most `limit`.
template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling pace only
  }
  return true;
}

class AutomationProgramEndTest : public testing::Test {
 protected:
  // A copy of the sample folder whose plan runs one flaky scenario and
  // names the stubborn automation program, and the program in a folder of
  // its own.
  void PrepareFolder() {
    const std::string entry = ProgramProcess::LogOnEntryFile();
    ASSERT_FALSE(entry.empty());
    // An earlier row's log-on entry would make the start report a lost run.
    fs::remove(entry);
    folder_.reset();
    folder_ = std::make_unique<testing_support::TempBenchmarkDir>();
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_->Path()));
    const std::string scenario =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Flaky</name><version>1.0</version><timeout>600"
        "</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/><scripts>"
        "<script>" + std::string(kFlakyScript) + "</script></scripts><verify/></scenario>\n";
    ASSERT_TRUE(testing_support::WriteSignedFile(scenario, "scenario", "%BENCHMARK_DIR%/Scenarios/Flaky.xml"));
    std::string plan = testing_support::ShortPlanText(
        "<iteration><checkpoint/><scenario section=\"scripts\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Flaky.xml"
        "</scenario></iteration>");
    plan.replace(plan.find("<automation/>"), 13,
                 "<automation>%BENCHMARK_DIR%/Automation/ProcessError.bat</automation>");
    ASSERT_TRUE(testing_support::WriteSignedFile(plan, "aggregation", testing_support::kPlanFile));
    ASSERT_TRUE(folder_->WriteFile("Automation/ProcessError.bat", kStubbornAutomation));
    fs::permissions(folder_->File("Automation/ProcessError.bat"), fs::perms::owner_all, fs::perm_options::replace);
    programDir_ = folder_->File("program");
    ASSERT_TRUE(testing_support::InstallProgramFolder(
        programDir_, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG},
        "exit 0\n"));
  }

  // The process ids of the automation program and of its child once both
  // run; empty when they did not start within the limit.
  std::vector<long> AwaitAutomation() {
    std::vector<long> pids;
    PollUntil(
        [&] {
          const std::string text = folder_->ReadFile("automation.pid");
          if (text.empty() || text.back() != '\n') return false;
          pids = {std::stol(text), std::stol(folder_->ReadFile("automation-child.pid"))};
          return true;
        },
        kLimit);
    return pids;
  }

  std::unique_ptr<testing_support::TempBenchmarkDir> folder_;
  std::string programDir_;
};

TEST_F(AutomationProgramEndTest, StubbornAutomationProgramDoesNotOutliveTheProgram) {
  enum class End { kSignal, kDisplay, kKillThenStart };
  const struct {
    const char* name;
    End end;
    int status;  // the program's, once it ended
  } cases[] = {
      {"termination signal", End::kSignal, 128 + SIGTERM},
      {"the display's end", End::kDisplay, 1},
      {"killed outright, then started again", End::kKillThenStart, -1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    std::unique_ptr<testing_support::OwnXServer> server;
    ProgramProcess::Arguments arguments;
    if (row.end == End::kDisplay) {
      server = std::make_unique<testing_support::OwnXServer>(folder_->File("xvfb-output"));
      const std::string display = server->WaitForDisplay();
      ASSERT_FALSE(display.empty()) << folder_->ReadFile("xvfb-output");
      arguments = {"env", "DISPLAY=" + display};
    }
    arguments.push_back(programDir_ + "/Vantora 2012");
    for (const char* argument : {"-p", "Automation", "-i", "1", "-v", "-r", "2", "-w", "300"})
      arguments.push_back(argument);

    std::vector<long> automation;
    const auto anyAlive = [&] {
      return std::any_of(automation.begin(), automation.end(), [](long pid) { return testing_support::IsAlive(pid); });
    };
    {
      ProgramProcess program(arguments, folder_->File("program-output"));
      ASSERT_TRUE(program.Started());
      automation = AwaitAutomation();
      ASSERT_EQ(automation.size(), 2u) << folder_->ReadFile("program-output");
      ASSERT_TRUE(automation[0] > 1 && automation[1] > 1);
      switch (row.end) {
        case End::kSignal:
          program.Signal(SIGTERM);
          break;
        case End::kDisplay:
          server->Signal(SIGTERM);
          break;
        case End::kKillThenStart:
          program.Kill();
          break;
      }
      EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), row.status) << folder_->ReadFile("program-output");
    }
    // The program ended the wait itself, rather than leaving it behind.
    EXPECT_EQ(folder_->ReadFile("program-output").find("a nested wait did not end"), std::string::npos)
        << folder_->ReadFile("program-output");
    if (row.end == End::kKillThenStart) {
      ASSERT_TRUE(anyAlive()) << "a program killed outright ends nothing";
      ProgramProcess next({programDir_ + "/Vantora 2012"}, folder_->File("next-output"));
      ASSERT_TRUE(next.Started());
      EXPECT_TRUE(PollUntil([&] { return !anyAlive(); }, kGoneLimit))
          << folder_->ReadFile("next-output");
      EXPECT_TRUE(next.EndByConfirmingOrClosing(std::chrono::minutes(3), folder_->Path()))
          << folder_->ReadFile("next-output");
      EXPECT_TRUE(std::regex_search(folder_->ReadFile("next-output"),
                                    std::regex("StandAloneApp::OnInit: ended [1-9][0-9]* leftover workload processes")))
          << folder_->ReadFile("next-output");
    } else {
      EXPECT_TRUE(PollUntil([&] { return !anyAlive(); }, kGoneLimit))
          << "the automation program outlived the program\n"
          << folder_->ReadFile("program-output");
    }
    for (const long pid : automation)
      if (testing_support::IsAlive(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

}  // namespace
