// Kills the real benchmark program with SIGKILL at random moments of a whole
// run of a short plan, starts it again as the log-on entry would, and checks
// what a power cut or a crash must never leave behind: a broken or unsigned
// XML file, a plain copy of a protected workload, a temporary file, a
// workload process still running; and that a fresh run then completes.
//
// Without VANTORA_KILL_SEED each seed of a fixed list runs one campaign of
// its own, so that a failure comes back on a plain rerun; the seed is
// printed, VANTORA_KILL_SEED=<seed> runs a campaign from that seed instead
// and VANTORA_KILL_POINTS=<n> sets a campaign's length
// (tools/run-kill-campaign.sh draws a random seed).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ConfigFile.h"
#include "common/HarnessState.h"
#include "common/KeyTable.h"
#include "common/Xml2Document.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "harness/Scenario.h"
#include "tests/kill/ProgramProcess.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramProcess;

constexpr char kCompile[] = "%BENCHMARK_DIR%/Scenarios/Compile/Compile.xml";
constexpr char kSort[] = "%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml";
// The workload the plan decrypts for its run and encrypts again at its end.
constexpr char kProtected[] = "Scenarios/Compile/workload.c";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned long EnvNumber(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

// The seeds the tests run by default, each one campaign of one point.
constexpr unsigned long kFixedSeeds[] = {1337, 20120117, 3735928559};

std::vector<unsigned long> CampaignSeeds() {
  if (std::getenv("VANTORA_KILL_SEED") != nullptr) return {EnvNumber("VANTORA_KILL_SEED", 0)};
  return std::vector<unsigned long>(std::begin(kFixedSeeds), std::end(kFixedSeeds));
}

// A short plan with everything a run does to files: the security check, the
// decrypt and encrypt steps around the protected workload, scenario sections,
// checkpoints and the results file after each step.
std::string ShortPlan() {
  const std::string compile = kCompile;
  const std::string sort = kSort;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>kill</name><version>1.0</version>"
         "<automation/><groups>"
         "<group id=\"DV\" displayname=\"Development\" type=\"workload\" required=\"true\" selected=\"true\" "
         "overall=\"true\"/>"
         "<group id=\"DA\" displayname=\"Data handling\" type=\"workload\" required=\"true\" selected=\"true\" "
         "overall=\"true\"/></groups><measure>"
         "<security group=\"DV\">" + compile + "</security>"
         "<decrypt group=\"DV\">" + compile + "</decrypt>"
         "<scenario section=\"initialize\" group=\"DV\">" + compile + "</scenario>"
         "<scenario section=\"initialize\" group=\"DA\">" + sort + "</scenario>"
         "<checkpoint/><iteration>"
         "<scenario section=\"scripts\" group=\"DV\">" + compile + "</scenario>"
         "<scenario section=\"scripts\" group=\"DA\">" + sort + "</scenario>"
         "<checkpoint/></iteration>"
         "<scenario section=\"verify\" group=\"DV\">" + compile + "</scenario>"
         "<scenario section=\"verify\" group=\"DA\">" + sort + "</scenario>"
         "<encrypt group=\"DV\">" + compile + "</encrypt>"
         "</measure></aggregation>\n";
}

class WholeRunKillTest : public testing::TestWithParam<unsigned long> {
 protected:
  void SetUp() override {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    autostart_ = fs::path(config) / "autostart/StartVantora.desktop";
    const char* source = std::getenv("VANTORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    plainProtected_ = ReadBytes(fs::path(source) / "sample" / kProtected);
    ASSERT_FALSE(plainProtected_.empty());
  }

  // A fresh copy of the sample folder with the short plan and the program in
  // a folder of its own, next to a stand-in result browser.
  void PrepareFolder() {
    // The old folder goes first: it puts the previous BENCHMARK_DIR back.
    folder_.reset();
    folder_ = std::make_unique<testing_support::TempBenchmarkDir>();
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_->Path()));
    encryptedProtected_ = ReadBytes(folder_->File(kProtected));
    ASSERT_NE(encryptedProtected_, plainProtected_);
    ConfigFile plan;
    ASSERT_TRUE(plan.Load(wxString::FromUTF8(ShortPlan()), "aggregation"));
    ASSERT_TRUE(plan.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
    ASSERT_TRUE(plan.Save("%BENCHMARK_DIR%/Config/Vantora2012.agt"));
    programDir_ = folder_->File("program");
    ASSERT_TRUE(testing_support::InstallProgramFolder(programDir_, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
    fs::remove(autostart_);
  }

  ProgramProcess::Arguments RunArguments(const std::string& project) const {
    return {programDir_ + "/Vantora 2012", "-p", project, "-i", "1", "-n", "-v"};
  }

  // A whole fresh run ends by itself with a results file without an error.
  void ExpectFreshRunCompletes(const std::string& project, const std::string& context) {
    ProgramProcess program(RunArguments(project), folder_->File("fresh-output"));
    ASSERT_TRUE(program.Started()) << context;
    const int status = program.WaitForExit(std::chrono::minutes(5));
    ASSERT_EQ(status, 0) << context << "\n" << folder_->ReadFile("fresh-output");
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder_->File("Results"))) {
      if (entry.path().extension() != ".fdr" || entry.path().stem() != project) continue;
      ResultsFile results;
      ASSERT_TRUE(results.Read(wxString::FromUTF8(entry.path().string()), true)) << context;
      EXPECT_EQ(results.GetErrorCode(), 0) << context << " " << results.GetErrorMessage();
      EXPECT_EQ(results.GetResults().size(), 2u) << context;
      found = true;
    }
    EXPECT_TRUE(found) << context << ": no results file of the fresh run\n" << folder_->ReadFile("fresh-output");
    EXPECT_FALSE(fs::exists(autostart_)) << context << ": the log-on entry outlived the run";
  }

  // What the log-on entry starts, if there is one: the program ends by
  // itself, or after its error box is confirmed, or (an entry written before
  // the run had state to resume) it only shows its main window.
  void RestartAsTheLogOnEntry(const std::string& context) {
    if (!fs::exists(autostart_)) {
      std::cout << "  no log-on entry: nothing starts at log-on" << std::endl;
      return;
    }
    const ProgramProcess::Arguments arguments = ProgramProcess::ParseExecLine(ReadBytes(autostart_));
    ASSERT_GE(arguments.size(), 2u) << context << ": " << ReadBytes(autostart_);
    ProgramProcess program(arguments, folder_->File("restart-output"));
    ASSERT_TRUE(program.Started()) << context;
    EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(3), folder_->Path()))
        << context << ": the restarted program did not end\n" << folder_->ReadFile("restart-output");
    std::cout << "  started from the log-on entry: " << program.GetEnding() << std::endl;
  }

  // Every XML file below the benchmark folder reads against its schema with
  // a valid signature.
  void ExpectSignedValidFiles(const std::string& context) {
    const fs::path root = folder_->Path();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const fs::path path = entry.path();
      const std::string extension = path.extension().string();
      if (extension != ".xml" && extension != ".fdr" && extension != ".agt") continue;
      const wxString name = wxString::FromUTF8(path.string());
      const std::string relative = fs::relative(path, root).string();
      bool valid = false;
      if (extension == ".fdr") {
        valid = ResultsFile().Read(name, true);
      } else if (extension == ".agt") {
        valid = Aggregation().Read(name, true);
      } else if (path.filename() == "ctrstate.xml") {
        valid = ControllerState().Read(name, true);
      } else if (path.filename() == "harstate.xml") {
        valid = HarnessState().Read(name, true);
      } else if (relative.rfind("Scenarios/", 0) == 0) {
        valid = Scenario().Read(name, true);
      } else {
        Xml2Document document;
        valid = document.LoadFile(name, true) && document.IsValid();
      }
      EXPECT_TRUE(valid) << context << ": " << relative;
    }
  }

  // The protected workload is back in its encrypted form, no plain copy and
  // no temporary file lies anywhere. The workloads' own work folder is
  // theirs: a script copies the decrypted source there, and the next run's
  // first script empties it.
  void ExpectNoPlainOrTemporaryFile(const std::string& context) {
    EXPECT_EQ(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << context << ": " << kProtected;
    const fs::path root = folder_->Path();
    const fs::path work = root / "Work";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == work) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string relative = fs::relative(it->path(), root).string();
      EXPECT_EQ(relative.find(".tmp"), std::string::npos) << context << ": temporary file " << relative;
      if (it->is_regular_file() && !it->is_symlink() && fs::file_size(it->path()) == plainProtected_.size()) {
        EXPECT_NE(ReadBytes(it->path()), plainProtected_) << context << ": plain copy " << relative;
      }
    }
    if (!fs::exists(autostart_.parent_path())) return;
    for (const auto& entry : fs::directory_iterator(autostart_.parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << context << ": temporary file " << entry.path();
    }
  }

  // No process started for this benchmark folder outlives the program.
  void ExpectNoLeftoverProcess(const std::string& context) {
    const std::vector<pid_t> leftovers = ProgramProcess::ProcessesWithBenchmarkDir(folder_->Path());
    std::string listed;
    for (pid_t pid : leftovers) {
      std::string command = ReadBytes("/proc/" + std::to_string(pid) + "/cmdline");
      for (char& c : command)
        if (c == '\0') c = ' ';
      listed += "\n  " + std::to_string(pid) + ": " + command.substr(0, 160);
    }
    EXPECT_TRUE(leftovers.empty()) << context << ": workload processes left behind:" << listed;
    // Whatever the verdict, nothing of ours keeps running into the next point.
    ProgramProcess::KillProcessesWithBenchmarkDir(folder_->Path());
  }

  std::unique_ptr<testing_support::TempBenchmarkDir> folder_;
  std::string programDir_;
  fs::path autostart_;
  std::string plainProtected_;
  std::string encryptedProtected_;
};

TEST_P(WholeRunKillTest, RandomKillsLeaveNothingBrokenAndTheNextRunCompletes) {
  const unsigned long seed = GetParam();
  const unsigned long points = EnvNumber("VANTORA_KILL_POINTS", 1);
  std::cout << "kill campaign: VANTORA_KILL_SEED=" << seed << " VANTORA_KILL_POINTS=" << points << std::endl;
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));

  // An undisturbed run first: it must complete, and its length spans the
  // moments to kill at.
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(ExpectFreshRunCompletes("Whole", "undisturbed run"));
  const auto runLength = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               started);
  ExpectNoLeftoverProcess("undisturbed run");

  std::uniform_int_distribution<long> moment(0, runLength.count());
  for (unsigned long point = 1; point <= points; ++point) {
    const long killAtMs = moment(random);
    const std::string context = "seed " + std::to_string(seed) + ", point " + std::to_string(point) + " at " +
                                std::to_string(killAtMs) + " ms of " + std::to_string(runLength.count()) + " ms";
    std::cout << context << std::endl;
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    {
      ProgramProcess program(RunArguments("Killed"), folder_->File("killed-output"));
      ASSERT_TRUE(program.Started()) << context;
      // The random moment itself is what this test is about, so this is the
      // one wait that is a sleep.
      std::this_thread::sleep_for(std::chrono::milliseconds(killAtMs));
      program.Kill();
    }
    ASSERT_NO_FATAL_FAILURE(RestartAsTheLogOnEntry(context));
    ExpectSignedValidFiles(context);
    ExpectNoPlainOrTemporaryFile(context);
    ExpectNoLeftoverProcess(context);
    ASSERT_NO_FATAL_FAILURE(ExpectFreshRunCompletes("Fresh", context));
    ExpectNoLeftoverProcess(context + ", fresh run");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeRunKillTest, testing::ValuesIn(CampaignSeeds()),
                         [](const testing::TestParamInfo<unsigned long>& seed) {
                           return "Seed" + std::to_string(seed.param);
                         });

}  // namespace
