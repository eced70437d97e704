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
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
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
#include "tests/support/ChildProgram.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ProcessProbe.h"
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

// Sets how this process, and so each program it starts from now on, takes
// `signal`, for the guard's lifetime: the test's own runner may ignore it.
class SignalDisposition {
 public:
  SignalDisposition(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &former_);
  }
  ~SignalDisposition() { sigaction(signal_, &former_, nullptr); }
  SignalDisposition(const SignalDisposition&) = delete;
  SignalDisposition& operator=(const SignalDisposition&) = delete;

 private:
  int signal_;
  struct sigaction former_ {};
};

class WholeRunKillTest : public testing::Test {
 protected:
  void SetUp() override {
    autostart_ = ProgramProcess::LogOnEntryFile();
    ASSERT_FALSE(autostart_.empty());
    const char* source = std::getenv("VANTORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    plainProtected_ = ReadBytes(fs::path(source) / "sample" / kProtected);
    ASSERT_NE(plainProtected_.find("decrypted only for the run"), std::string::npos) << "read by the long plan";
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

  // Replaces the plan's steps; the groups stay those of the short plan,
  // Development optional when not `developmentRequired`. `automation` is the
  // error state's batch file as the plan names it; none by default.
  void WritePlan(const std::string& measure, const std::string& automation = "", bool developmentRequired = true) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>kill</name><version>1.0</version>"
        "<automation>" + automation + "</automation><groups>"
        "<group id=\"DV\" displayname=\"Development\" type=\"workload\" required=\"" +
        (developmentRequired ? "true" : "false") + "\" selected=\"true\" overall=\"true\"/>"
        "<group id=\"DA\" displayname=\"Data handling\" type=\"workload\" required=\"true\" selected=\"true\" "
        "overall=\"true\"/></groups><measure>" +
        measure + "</measure></aggregation>\n";
    ConfigFile plan;
    ASSERT_TRUE(plan.Load(wxString::FromUTF8(text), "aggregation"));
    ASSERT_TRUE(plan.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
    ASSERT_TRUE(plan.Save("%BENCHMARK_DIR%/Config/Vantora2012.agt"));
  }

  // A plan that decrypts the protected workload, takes a checkpoint and then
  // runs one scenario, Long, whose script runs `firstTime` (shell text, XML
  // escaped) the first time; when the run goes on after a restart it reads
  // the decrypted workload, failing the step (exit 3) on anything but its
  // plain text, and measures at once.
  void WriteLongRunPlan(const std::string& firstTime) {
    ASSERT_NO_FATAL_FAILURE(WriteScenario(
        "Long",
        "/bin/sh -c 'if [ -e \"$BENCHMARK_DIR/first-done\" ]; then grep -q \"decrypted only for the run\" "
        "\"$BENCHMARK_DIR/" + std::string(kProtected) + "\" || exit 3; "
        ". \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; measure long 1 quick true; exit 0; fi; "
        "touch \"$BENCHMARK_DIR/first-done\"; " + firstTime + "'",
        "%BENCHMARK_DIR%/Scenarios/Long.xml"));
    ASSERT_NO_FATAL_FAILURE(WriteProtectedPlan("<checkpoint/>", "%BENCHMARK_DIR%/Scenarios/Long.xml"));
  }

  // A plan that checks and decrypts the protected workload, then takes
  // `before` (steps, XML) and an iteration of the scenario `scenario`, and
  // encrypts the workload again.
  void WriteProtectedPlan(const std::string& before, const std::string& scenario) {
    const std::string compile = kCompile;
    ASSERT_NO_FATAL_FAILURE(WritePlan("<security group=\"DV\">" + compile + "</security><decrypt group=\"DV\">" +
                                      compile + "</decrypt>" + before + "<iteration><scenario section=\"scripts\" "
                                      "group=\"DA\">" + scenario + "</scenario></iteration><encrypt group=\"DV\">" +
                                      compile + "</encrypt>"));
  }

  // A signed scenario of one script, saved as `file` (with %BENCHMARK_DIR%).
  static void WriteScenario(const std::string& name, const std::string& script, const wxString& file) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>" + name +
                             "</name><version>1.0</version><timeout>600</timeout><miniters>1</miniters><opcount>1"
                             "</opcount><calibration>100</calibration><initialize/><scripts><script>" +
                             script + "</script></scripts><verify/></scenario>\n";
    ConfigFile scenario;
    ASSERT_TRUE(scenario.Load(wxString::FromUTF8(text), "scenario"));
    ASSERT_TRUE(scenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
    ASSERT_TRUE(scenario.Save(file));
  }

  // `arguments` run with the rename library loaded and `settings` set.
  static ProgramProcess::Arguments WithRenameLibrary(const std::vector<std::string>& settings,
                                                     const ProgramProcess::Arguments& arguments) {
    return ProgramProcess::WithPreloadedLibrary(VANTORA_KILL_AT_RENAME_LIBRARY, settings, arguments);
  }

  // The command of the log-on entry; empty when there is none.
  ProgramProcess::Arguments LogOnCommand() const {
    if (!fs::exists(autostart_)) return {};
    return ProgramProcess::ParseExecLine(ReadBytes(autostart_));
  }

  // Starts `arguments` and waits for its end, confirming its boxes; the
  // output goes to `output` in the folder.
  void RunToItsEnd(const ProgramProcess::Arguments& arguments, const std::string& output) {
    ASSERT_FALSE(arguments.empty());
    ProgramProcess program(arguments, folder_->File(output));
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(3), folder_->Path()))
        << folder_->ReadFile(output);
    std::cout << "  " << output << ": " << program.GetEnding() << std::endl;
  }

  // Runs the program from its command line with `project` until its run
  // reboots the machine. The reboot is only recorded; the machine's shutdown
  // then ends the program with SIGTERM, as the benchmark script does. The
  // output goes to `output` in the folder.
  void RunUntilItsReboot(const std::string& project, const std::string& output) {
    const std::string machineLog = folder_->File("machine.log");
    ProgramProcess program({"env", "VANTORA_MACHINE_CONTROL=record:" + machineLog, programDir_ + "/Vantora 2012",
                            "-p", project, "-i", "1", "-v"},
                           folder_->File(output));
    ASSERT_TRUE(program.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (ReadBytes(machineLog).find("reboot") == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
    ASSERT_NE(ReadBytes(machineLog).find("reboot"), std::string::npos) << folder_->ReadFile(output);
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), 128 + SIGTERM) << folder_->ReadFile(output);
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

  // The protected workload is back in its encrypted form, and no plain copy
  // and no temporary file lies anywhere, the workloads' work folder
  // included: the scripts use the decrypted source where it is, and the end
  // of a run that did not complete removes the work folder.
  void ExpectNoPlainOrTemporaryFile(const std::string& context) {
    EXPECT_EQ(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << context << ": " << kProtected;
    const fs::path root = folder_->Path();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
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

  // No process started for this benchmark folder outlives the program. The
  // stand-in result browser is started on its own and may still be ending
  // as the program ends; a workload left behind is still there seconds on.
  void ExpectNoLeftoverProcess(const std::string& context) {
    std::vector<pid_t> leftovers = ProgramProcess::ProcessesWithBenchmarkDir(folder_->Path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!leftovers.empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
      leftovers = ProgramProcess::ProcessesWithBenchmarkDir(folder_->Path());
    }
    std::string listed;
    for (pid_t pid : leftovers) {
      std::string command = testing_support::ReadProcEntry(pid, "cmdline");
      for (char& c : command)
        if (c == '\0') c = ' ';
      listed += "\n  " + std::to_string(pid) + ": " + command.substr(0, 160);
    }
    EXPECT_TRUE(leftovers.empty()) << context << ": workload processes left behind:" << listed;
    // Whatever the verdict, nothing of ours keeps running into the next point.
    ProgramProcess::KillProcessesWithBenchmarkDir(folder_->Path());
  }

  // Runs the short plan with the rename library and `settings`, which end
  // it with SIGKILL at a save; starts it again from its log-on entry and
  // checks what the kill and the restart left: valid signed files, nothing
  // plain or temporary, no workload process, no state or log-on entry, and
  // every results file ended, completed with its scores or with an error.
  // `killed` (when given) tells whether the kill came; without it a kill is
  // required. A run that was not killed is checked the same way.
  void KillAndRestart(const std::vector<std::string>& settings, const std::string& context,
                      bool* killed = nullptr) {
    {
      ProgramProcess program(WithRenameLibrary(settings, RunArguments("Killed")), folder_->File("killed-output"));
      ASSERT_TRUE(program.Started());
      program.WaitForExit(std::chrono::minutes(5));
    }
    const std::string output = folder_->ReadFile("killed-output");
    const bool wasKilled = output.find("KillAtRename: killed") != std::string::npos;
    if (killed != nullptr) *killed = wasKilled;
    if (killed == nullptr) {
      ASSERT_TRUE(wasKilled) << output;
    }
    std::ofstream(folder_->File("restart-output"), std::ios::trunc).close();
    if (wasKilled && fs::exists(autostart_)) {
      ASSERT_NO_FATAL_FAILURE(RestartAsTheLogOnEntry(context));
    } else if (wasKilled) {
      // Killed before the run had a log-on entry: the next start is a
      // person's, without arguments.
      ProgramProcess program({programDir_ + "/Vantora 2012"}, folder_->File("restart-output"));
      ASSERT_TRUE(program.Started());
      EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(3), folder_->Path()))
          << folder_->ReadFile("restart-output");
    }
    const std::string restart = folder_->ReadFile("restart-output");
    ExpectSignedValidFiles(context);
    ExpectNoPlainOrTemporaryFile(context);
    ExpectNoLeftoverProcess(context);
    std::error_code noResults;
    for (const auto& entry : fs::recursive_directory_iterator(folder_->File("Results"), noResults)) {
      if (entry.path().extension() != ".fdr") continue;
      ResultsFile results;
      ASSERT_TRUE(results.Read(wxString::FromUTF8(entry.path().string()), true)) << entry.path();
      // Every results file tells how its run ended: completed with its
      // scores, or lost with an error.
      EXPECT_TRUE(results.GetValid()) << context << "\n" << output << restart;
      // The killed program may have ended the run itself before its last
      // saves (the log moved into the run's folder).
      const bool endedAsCompleted = (output + restart).find("Test completed.") != std::string::npos;
      if (endedAsCompleted || results.GetErrorCode() == 0) {
        EXPECT_TRUE(endedAsCompleted) << context << ": error 0 for a run not reported completed\n"
                                      << output << restart;
        EXPECT_EQ(results.GetErrorCode(), 0) << restart;
        EXPECT_NE(results.GetOverallScore(), -1.0) << "completed without its overall score\n" << restart;
        EXPECT_FALSE(results.GetScenarioScores().empty()) << restart;
        EXPECT_EQ(restart.find("Unexpected reboot occured"), std::string::npos) << restart;
      } else {
        EXPECT_FALSE(results.GetErrorMessage().empty()) << restart;
      }
    }
    EXPECT_FALSE(fs::exists(folder_->File("bin/ctrstate.xml"))) << context << "\n" << restart;
    EXPECT_FALSE(fs::exists(autostart_)) << context << "\n" << restart;
  }

  // The plan of one scenario without protected files: its initialize
  // section, a checkpoint, one iteration of its scripts and a checkpoint,
  // its verify section.
  static std::string SortPlan() {
    const std::string sort = kSort;
    return "<scenario section=\"initialize\" group=\"DA\">" + sort + "</scenario><checkpoint/><iteration>"
           "<scenario section=\"scripts\" group=\"DA\">" + sort + "</scenario><checkpoint/></iteration>"
           "<scenario section=\"verify\" group=\"DA\">" + sort + "</scenario>";
  }

  // A program that could not save its run said so and kept it: the state
  // file marked for resuming, not completed, and the log-on entry.
  void ExpectKeptForResume(const std::string& output) {
    EXPECT_NE(output.find("Nothing was removed: the run resumes from its last good save"), std::string::npos)
        << output;
    ControllerState kept;
    ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_->File("bin/ctrstate.xml")), true)) << output;
    EXPECT_TRUE(kept.GetResume()) << output;
    EXPECT_FALSE(kept.GetCompletedRun()) << output;
    EXPECT_TRUE(fs::exists(autostart_)) << output;
    ExpectNoPlainOrTemporaryFile("kept for resume");
  }

  // Started from the log-on entry, the kept run resumes and completes with
  // `expectedResults` results; nothing of it is left to resume.
  void ExpectResumedRunCompletes(size_t expectedResults = 1) {
    ControllerState kept;
    ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_->File("bin/ctrstate.xml")), true));
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "resumed-output"));
    const std::string resumed = folder_->ReadFile("resumed-output");
    EXPECT_NE(resumed.find("StandAloneApp::OnControllerStart: controller started successfully"), std::string::npos)
        << resumed;
    EXPECT_NE(resumed.find("Test completed."), std::string::npos) << resumed;
    EXPECT_FALSE(fs::exists(folder_->File("bin/ctrstate.xml"))) << resumed;
    EXPECT_FALSE(fs::exists(autostart_)) << resumed;
    ResultsFile results;
    ASSERT_TRUE(results.Read(kept.GetResultsFileName().GetFullPath(), true)) << resumed;
    EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
    EXPECT_TRUE(results.GetValid());
    EXPECT_EQ(results.GetResults().size(), expectedResults);
    ExpectNoPlainOrTemporaryFile("resumed");
    ExpectNoLeftoverProcess("resumed");
  }

  // What every termination from outside must leave: `program` gone within
  // seconds with `status`, its scripts ended, the protected workload
  // encrypted, the state resumable and the log-on entry kept.
  void ExpectRunKept(ProgramProcess& program, int status, const std::string& output, const std::string& context) {
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), status) << context << "\n" << folder_->ReadFile(output);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(15)) << context;
    ControllerState kept;
    ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_->File("bin/ctrstate.xml")), true)) << context;
    EXPECT_TRUE(kept.GetResume()) << context << ": the next start must resume, not call it a reboot";
    EXPECT_FALSE(fs::exists(folder_->File("bin/harstate.xml"))) << context;
    EXPECT_TRUE(fs::exists(autostart_)) << context;
    ExpectNoPlainOrTemporaryFile(context);
    ExpectNoLeftoverProcess(context);

  }

  std::unique_ptr<testing_support::TempBenchmarkDir> folder_;
  std::string programDir_;
  fs::path autostart_;
  std::string plainProtected_;
  std::string encryptedProtected_;
};

// Killed just before a save of the results puts them into place (the first
// with a measured result, the final one) or just after the final results
// are in place, before the completed state is, and started again from its
// log-on entry: the program never ends the run as completed over results
// without their end, completes a run whose final results were saved, and
// nothing of the killed writer stays.
TEST_F(WholeRunKillTest, KillAtTheFinalSavesNeverEndsAsCompletedOverIncompleteResults) {
  const struct {
    const char* name;
    const char* file;  // the end of the final name
    const char* text;  // what the new content holds
    bool completes;    // the restart finds the final results and completes the run
  } cases[] = {
      {"results file with the first measured result", ".fdr", "performance=", false},
      {"final results file", ".fdr", "<valid>true</valid>", false},
      {"completed state file", "ctrstate.xml", "<completedrun>true</completedrun>", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    ASSERT_NO_FATAL_FAILURE(KillAndRestart({std::string("VANTORA_KILL_AT_RENAME=") + test.file,
                                            std::string("VANTORA_KILL_AT_RENAME_TEXT=") + test.text},
                                           test.name));
    const std::string restart = folder_->ReadFile("restart-output");
    EXPECT_EQ(restart.find("Unexpected reboot occured") == std::string::npos, test.completes) << restart;
    EXPECT_EQ(restart.find("Test completed.") != std::string::npos, test.completes) << restart;
    ASSERT_NO_FATAL_FAILURE(ExpectFreshRunCompletes("Fresh", test.name));
  }
}

// A run of some groups only (-s) ends without an overall score, as it
// should. Killed after its final results are in place, before its completed
// state is, and started again from its log-on entry, it is completed all the
// same, not called an unexpected reboot.
TEST_F(WholeRunKillTest, KillAtTheFinalStateSaveOfARunOfSomeGroupsCompletesIt) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  ASSERT_NO_FATAL_FAILURE(WritePlan(SortPlan(), "", false));
  {
    ProgramProcess::Arguments arguments = RunArguments("Some");
    arguments.insert(arguments.end(), {"-s", "DA"});
    ProgramProcess program(WithRenameLibrary({"VANTORA_KILL_AT_RENAME=ctrstate.xml",
                                              "VANTORA_KILL_AT_RENAME_TEXT=<completedrun>true</completedrun>"},
                                             arguments),
                           folder_->File("killed-output"));
    ASSERT_TRUE(program.Started());
    program.WaitForExit(std::chrono::minutes(5));
  }
  const std::string killed = folder_->ReadFile("killed-output");
  ASSERT_NE(killed.find("KillAtRename: killed"), std::string::npos) << killed;
  ControllerState kept;
  ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_->File("bin/ctrstate.xml")), true)) << killed;
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "restart-output"));
  const std::string restart = folder_->ReadFile("restart-output");
  EXPECT_EQ(restart.find("Unexpected reboot occured"), std::string::npos) << restart;
  EXPECT_NE(restart.find("Test completed."), std::string::npos) << restart;
  ResultsFile results;
  ASSERT_TRUE(results.Read(kept.GetResultsFileName().GetFullPath(), true)) << restart;
  EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
  EXPECT_TRUE(results.GetValid());
  EXPECT_EQ(results.GetOverallScore(), -1.0) << "Development, an overall group, did not run";
  EXPECT_FALSE(results.GetScenarioScores().empty()) << restart;
  EXPECT_FALSE(fs::exists(folder_->File("bin/ctrstate.xml"))) << restart;
  EXPECT_FALSE(fs::exists(autostart_)) << restart;
  ExpectNoPlainOrTemporaryFile("some groups");
}

// Killed (SIGKILL) while a script runs after the run's first checkpoint, so
// with the workload decrypted and nothing marked for resuming; the harness
// state that lists the workload is then edited, cut short or removed. The
// start from the log-on entry calls the run lost, and still puts the
// workload back from the signed plan's scenarios before it removes the run:
// nothing stays plain.
TEST_F(WholeRunKillTest, UnusableHarnessStateAfterAKillLeavesNothingPlain) {
  const struct {
    const char* name;
    void (*spoil)(const fs::path& harnessState);
    bool kept;  // the file stays: it fails its check, and only it names what it listed
  } cases[] = {
      {"one hex digit of the signature changed",
       [](const fs::path& file) {
         std::string text = ReadBytes(file);
         const size_t digit = text.find_first_of("0123456789abcdef", text.find('>', text.find("<signature")));
         ASSERT_NE(digit, std::string::npos) << text;
         text[digit] = text[digit] == '0' ? '1' : '0';
         std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
       },
       true},
      {"cut short",
       [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); },
       true},
      {"removed", [](const fs::path& file) { fs::remove(file); }, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    ASSERT_NO_FATAL_FAILURE(WriteLongRunPlan("sleep 300"));
    const fs::path harnessState = folder_->File("bin/harstate.xml");
    {
      ProgramProcess program(RunArguments("Spoiled"), folder_->File("killed-output"));
      ASSERT_TRUE(program.Started());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!fs::exists(folder_->File("first-done")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling pace only
      ASSERT_TRUE(fs::exists(folder_->File("first-done"))) << folder_->ReadFile("killed-output");
      program.Kill();
    }
    ASSERT_TRUE(fs::exists(harnessState));
    ASSERT_NE(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << "killed with the workload plain";
    ASSERT_NO_FATAL_FAILURE(row.spoil(harnessState));
    const std::string spoiled = fs::exists(harnessState) ? ReadBytes(harnessState) : std::string();

    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "restart-output"));
    const std::string restart = folder_->ReadFile("restart-output");
    EXPECT_NE(restart.find("Unexpected reboot occured"), std::string::npos) << restart;
    EXPECT_EQ(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << restart;
    EXPECT_FALSE(fs::exists(folder_->File(std::string(kProtected) + ".enc"))) << restart;
    EXPECT_EQ(fs::exists(harnessState), row.kept) << restart;
    if (row.kept) {
      EXPECT_EQ(ReadBytes(harnessState), spoiled) << "kept as it was";
    }
    EXPECT_FALSE(fs::exists(folder_->File("bin/ctrstate.xml"))) << restart;
    EXPECT_FALSE(fs::exists(autostart_)) << restart;
    ExpectNoPlainOrTemporaryFile(row.name);
    ExpectNoLeftoverProcess(row.name);
  }
}

// Killed at every save of a whole run in turn, from the first to the last,
// and started again from its log-on entry each time: nothing temporary or
// plain stays, every results file tells how its run ended, and a run whose
// final results were saved is reported completed.
TEST_F(WholeRunKillTest, KillAtEverySaveOfARunLeavesARecordedEnd) {
  constexpr int kMostSaves = 80;
  int save = 1;
  for (; save <= kMostSaves; ++save) {
    const std::string context = "killed at save " + std::to_string(save);
    SCOPED_TRACE(context);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    bool killed = false;
    ASSERT_NO_FATAL_FAILURE(KillAndRestart({"VANTORA_KILL_AT_SAVE=" + std::to_string(save)}, context, &killed));
    if (!killed) break;
  }
  std::cout << "  a whole run makes " << save - 1 << " saves" << std::endl;
  EXPECT_GT(save, 10) << "a run saves its state, results and records more often than that";
  EXPECT_LE(save, kMostSaves) << "the run never ended without a kill";
}

// A run stopped for a reboot starts again at log-on on a full disk: the
// state cannot be saved, so the program ends with a box and keeps the run
// (state file, log-on entry) for the next log-on, which resumes it.
TEST_F(WholeRunKillTest, FullDiskAtLogOnKeepsTheRunForTheNextLogOn) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  const std::string sort = kSort;
  ASSERT_NO_FATAL_FAILURE(WritePlan("<scenario section=\"initialize\" group=\"DA\">" + sort +
                                    "</scenario><checkpoint/><reboot/><iteration><scenario section=\"scripts\" "
                                    "group=\"DA\">" + sort + "</scenario></iteration>"));
  ASSERT_NO_FATAL_FAILURE(RunUntilItsReboot("Disk", "first-output"));
  const ProgramProcess::Arguments logOn = LogOnCommand();
  ASSERT_FALSE(logOn.empty()) << "the reboot step leaves the log-on entry\n" << folder_->ReadFile("first-output");
  ASSERT_TRUE(fs::exists(folder_->File("bin/ctrstate.xml")));

  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(WithRenameLibrary({"VANTORA_RENAME_FAILS=ctrstate.xml"}, logOn), "full-output"));
  const std::string full = folder_->ReadFile("full-output");
  EXPECT_NE(full.find("Failed to save the state file"), std::string::npos) << full;
  EXPECT_NE(full.find("Nothing was removed"), std::string::npos) << full;
  ControllerState kept;
  ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_->File("bin/ctrstate.xml")), true)) << full;
  EXPECT_TRUE(kept.GetResume()) << "the next start still resumes";
  EXPECT_TRUE(fs::exists(autostart_)) << full;
  ExpectNoPlainOrTemporaryFile("full disk");

  // Space freed: the next log-on takes the run up and completes it.
  ASSERT_NO_FATAL_FAILURE(ExpectResumedRunCompletes());
}

// A save of the results fails as on a full disk, mid-run or at the end of
// the run: the program ends with a box that says the run resumes once the
// cause is mended, and keeps the state file (marked for resuming) and the
// log-on entry as the last good save left them. Started again from its
// log-on entry with space, it resumes the run and completes it.
TEST_F(WholeRunKillTest, FailedSaveKeepsTheRunUntilThereIsSpace) {
  const struct {
    const char* name;
    const char* text;  // what the results that cannot be saved hold
  } cases[] = {
      {"mid-run, the first measured result", "performance="},
      {"at the end, the final results", "<valid>true</valid>"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    ASSERT_NO_FATAL_FAILURE(WritePlan(SortPlan()));
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(
        WithRenameLibrary({"VANTORA_RENAME_FAILS=.fdr", std::string("VANTORA_RENAME_FAILS_TEXT=") + test.text},
                          RunArguments("Full")),
        "full-output"));
    ExpectKeptForResume(folder_->ReadFile("full-output"));
    ASSERT_NO_FATAL_FAILURE(ExpectResumedRunCompletes());
  }
}

// The results folder is a small file system of its own that a workload
// fills up mid-run: a real full disk. Once space is freed, the next start
// from the log-on entry resumes the run and completes it.
TEST_F(WholeRunKillTest, FullDiskMidRunResumesOnceSpaceIsFreed) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  const std::string results = folder_->File("Results");
  fs::create_directories(results);
  if (geteuid() != 0 ||
      testing_support::RunProgram({{"mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", results}, {}, {}}) != 0)
    GTEST_SKIP() << "mounting a small file system needs root";
  struct Unmount {
    std::string path;
    ~Unmount() { testing_support::RunProgram({{"umount", "-l", path}, {}, {}}); }
  } unmount{results};
  // Fills the results' file system once, in the first iteration's run.
  ASSERT_NO_FATAL_FAILURE(WriteScenario(
      "Fill",
      "/bin/sh -c 'f=\"$BENCHMARK_DIR/Results/filler\"; [ -e \"$BENCHMARK_DIR/filled\" ] || "
      "{ touch \"$BENCHMARK_DIR/filled\"; dd if=/dev/zero of=\"$f\" bs=4096 2&gt;/dev/null; }; "
      ". \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; measure fill 1 quick true; exit 0'",
      "%BENCHMARK_DIR%/Scenarios/Fill.xml"));
  const std::string sort = kSort;
  ASSERT_NO_FATAL_FAILURE(WritePlan("<scenario section=\"initialize\" group=\"DA\">" + sort +
                                    "</scenario><checkpoint/><iteration><scenario section=\"scripts\" group=\"DA\">" +
                                    sort + "</scenario><scenario section=\"scripts\" group=\"DV\">"
                                    "%BENCHMARK_DIR%/Scenarios/Fill.xml</scenario><checkpoint/></iteration>"));
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Full"), "full-output"));
  ASSERT_TRUE(fs::exists(results + "/filler")) << folder_->ReadFile("full-output");
  ExpectKeptForResume(folder_->ReadFile("full-output"));
  fs::remove(results + "/filler");
  ASSERT_NO_FATAL_FAILURE(ExpectResumedRunCompletes(2));
}

// A harness state file edited between two starts fails its check: start-up
// says which file it is and keeps it (it alone lists the plain workloads);
// put right, the next start puts the workloads back. A log-on entry of a run
// that had nothing to resume goes, and the user is told the run was lost.
TEST_F(WholeRunKillTest, TamperedHarnessStateIsKeptUntilItIsPutRight) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  const std::string compile = kCompile;
  ASSERT_NO_FATAL_FAILURE(WritePlan("<security group=\"DV\">" + compile + "</security><decrypt group=\"DV\">" +
                                    compile + "</decrypt><scenario section=\"initialize\" group=\"DV\">" +
                                    compile + "</scenario><encrypt group=\"DV\">" + compile + "</encrypt>"));
  const std::string harnessState = folder_->File("bin/harstate.xml");
  {
    ProgramProcess program(RunArguments("Tampered"), folder_->File("killed-output"));
    ASSERT_TRUE(program.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(harnessState) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling pace only
    program.Kill();
  }
  ASSERT_TRUE(fs::exists(harnessState)) << folder_->ReadFile("killed-output");
  const std::string original = ReadBytes(harnessState);
  std::string tampered = original;
  const size_t name = tampered.find("workload");
  ASSERT_NE(name, std::string::npos) << original;
  tampered[name] = 'W';
  std::ofstream(harnessState, std::ios::binary | std::ios::trunc) << tampered;

  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "tampered-output"));
  const std::string refused = folder_->ReadFile("tampered-output");
  EXPECT_NE(refused.find("Invalid harness state file " + harnessState), std::string::npos) << refused;
  EXPECT_EQ(ReadBytes(harnessState), tampered) << "kept as it was";
  // The record cannot be believed, but the signed scenario vouches for the
  // encrypted form beside the workload: it is back, and nothing stays plain.
  EXPECT_EQ(ReadBytes(folder_->File(kProtected)), encryptedProtected_) << refused;
  EXPECT_FALSE(fs::exists(folder_->File(std::string(kProtected) + ".enc"))) << refused;
  EXPECT_TRUE(fs::exists(autostart_)) << "the run stays resumable\n" << refused;

  std::ofstream(harnessState, std::ios::binary | std::ios::trunc) << original;
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "mended-output"));
  const std::string mended = folder_->ReadFile("mended-output");
  EXPECT_FALSE(fs::exists(harnessState)) << mended;
  EXPECT_NE(mended.find("it was lost"), std::string::npos) << mended;
  EXPECT_FALSE(fs::exists(autostart_)) << mended;
  ExpectNoPlainOrTemporaryFile("tampered harness state");
  ExpectNoLeftoverProcess("tampered harness state");
}

// A failed run puts the protected workload back while its scenario folder is
// moved away: neither the plain file nor its encrypted form is there, so it
// is not put back, and its record stays. With the folder back, the next start
// (at log-on, after the run's reboot) puts it back and the record goes.
TEST_F(WholeRunKillTest, PutBackWithTheFolderAwayKeepsTheRecordForTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  ASSERT_NO_FATAL_FAILURE(WriteScenario(
      "Away", "/bin/sh -c 'mv \"$BENCHMARK_DIR/Scenarios/Compile\" \"$BENCHMARK_DIR/Compile-away\"; exit 1'",
      "%BENCHMARK_DIR%/Scenarios/Away.xml"));
  ASSERT_NO_FATAL_FAILURE(WriteProtectedPlan("", "%BENCHMARK_DIR%/Scenarios/Away.xml"));
  const std::string harnessState = folder_->File("bin/harstate.xml");
  // A failed run ends with a reboot.
  ASSERT_NO_FATAL_FAILURE(RunUntilItsReboot("Away", "away-output"));
  const std::string away = folder_->ReadFile("away-output");
  ASSERT_TRUE(fs::exists(folder_->File("Compile-away/workload.c.enc"))) << away;
  EXPECT_TRUE(fs::exists(harnessState)) << "the record of the plain workload is kept\n" << away;
  EXPECT_NE(away.find("neither " + folder_->File(kProtected) + " nor " + folder_->File(kProtected) +
                      ".enc is there; it is not put back"),
            std::string::npos)
      << away;

  fs::rename(folder_->File("Compile-away"), folder_->File("Scenarios/Compile"));
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "back-output"));
  const std::string back = folder_->ReadFile("back-output");
  EXPECT_FALSE(fs::exists(harnessState)) << back;
  EXPECT_FALSE(fs::exists(folder_->File(std::string(kProtected) + ".enc"))) << back;
  ExpectNoPlainOrTemporaryFile("put back with the folder away");
  ExpectNoLeftoverProcess("put back with the folder away");
}

// A folder of the test's own beside the benchmark folder, outside it; gone
// with the guard. `Touched` tells whether anything opened, read, wrote or
// changed an entry of it since `Watch` (links planted in the benchmark
// folder point here).
class OutsideFolder {
 public:
  explicit OutsideFolder(const std::string& beside) {
    std::string pattern = fs::path(beside).parent_path().string() + "/outside-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~OutsideFolder() {
    if (watch_ >= 0) close(watch_);
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  OutsideFolder(const OutsideFolder&) = delete;
  OutsideFolder& operator=(const OutsideFolder&) = delete;

  const std::string& Path() const { return path_; }
  // From now on every open, read, write, change or removal of an entry is
  // noted; a rename into the folder (the test's own planting) is not.
  bool Watch() {
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return watch_ >= 0 && inotify_add_watch(watch_, path_.c_str(),
                                            IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                                IN_DELETE | IN_MOVED_FROM | IN_CREATE) >= 0;
  }
  // One line per event since Watch: the entry and what was done to it.
  std::string Touched() const {
    const struct {
      uint32_t mask;
      const char* name;
    } kinds[] = {{IN_OPEN, "opened"},         {IN_ACCESS, "read"},    {IN_MODIFY, "written"},
                 {IN_ATTRIB, "changed"},      {IN_CLOSE_WRITE, "closed after writing"},
                 {IN_DELETE, "removed"},      {IN_MOVED_FROM, "moved away"}, {IN_CREATE, "created"}};
    std::string touched;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t length; (length = read(watch_, buffer, sizeof(buffer))) > 0;) {
      for (const char* at = buffer; at < buffer + length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        touched += std::string(event->len > 0 ? event->name : ".") + ":";
        for (const auto& kind : kinds)
          if ((event->mask & kind.mask) != 0) touched += std::string(" ") + kind.name;
        touched += "\n";
        at += sizeof(inotify_event) + event->len;
      }
    }
    return touched;
  }

 private:
  std::string path_;
  int watch_ = -1;
};

// After the decrypt step a script swaps the protected workload, or its
// encrypted form beside it, for a link to a file outside the benchmark
// folder (the file itself moved there). The put-back comes from the run's
// encrypt step or, the program killed before that step, from the next start.
// A link at the workload's own name is replaced by the encrypted form (the
// link itself, never what it points to), and the run completes. A link in
// place of the encrypted form cannot be put back: the log and the box of
// every later start name that file and why, never an invalid harness state,
// and the record stays; with the encrypted form back there, the next start
// puts the workload back. Nothing outside is opened or changed.
TEST_F(WholeRunKillTest, LinkPlantedAtAProtectedNameIsReplacedOrNamedAtItsPutBack) {
  const struct {
    const char* name;
    const char* linked;    // the name swapped for a link: the workload or its encrypted form
    bool checkpoint;       // a checkpoint before the swap: a kill then leaves a run to give up
    bool killedBeforeEnd;  // killed after the swap: the next start puts back
    bool replaced;         // the link goes and the workload is back encrypted
  } cases[] = {
      {"link at the workload, encrypt step", "", false, false, true},
      {"link at the workload, next start", "", false, true, true},
      {"link at the workload, start that gives the run up", "", true, true, true},
      {"link at the encrypted form, encrypt step", ".enc", false, false, false},
      {"link at the encrypted form, next start", ".enc", false, true, false},
      {"link at the encrypted form, start that gives the run up", ".enc", true, true, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    OutsideFolder outside(folder_->Path());
    ASSERT_FALSE(outside.Path().empty());
    const std::string plain = folder_->File(kProtected);
    const std::string linked = plain + row.linked;
    const std::string target = outside.Path() + "/target";
    // Moved out, not copied: the file there is the one that was here. Only
    // the first run swaps it.
    ASSERT_NO_FATAL_FAILURE(WriteScenario(
        "Plant",
        "/bin/sh -c 'if [ ! -e \"$BENCHMARK_DIR/planted\" ]; then mv \"" + linked + "\" \"" + target +
            "\" &amp;&amp; ln -s \"" + target + "\" \"" + linked + "\" || exit 3; touch \"$BENCHMARK_DIR/planted\"; " +
            (row.killedBeforeEnd ? "sleep 300; " : "") +
            "fi; . \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; measure plant 1 quick true; exit 0'",
        "%BENCHMARK_DIR%/Scenarios/Plant.xml"));
    ASSERT_NO_FATAL_FAILURE(
        WriteProtectedPlan(row.checkpoint ? "<checkpoint/>" : "", "%BENCHMARK_DIR%/Scenarios/Plant.xml"));
    ASSERT_TRUE(outside.Watch());
    const std::string harnessState = folder_->File("bin/harstate.xml");
    const std::string machineLog = folder_->File("machine.log");
    {
      ProgramProcess program({"env", "VANTORA_MACHINE_CONTROL=record:" + machineLog, programDir_ + "/Vantora 2012",
                              "-p", "Linked", "-i", "1", "-n", "-v"},
                             folder_->File("run-output"));
      ASSERT_TRUE(program.Started());
      // Killed once the link is there; otherwise the run ends by itself,
      // completed, or failed with the reboot that ends a failed run (only
      // recorded; the shutdown's SIGTERM then ends the program).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
      const auto ended = [&] {
        if (row.killedBeforeEnd) return fs::exists(folder_->File("planted"));
        return folder_->ReadFile("run-output").find("Test completed.") != std::string::npos ||
               ReadBytes(machineLog).find("reboot") != std::string::npos;
      };
      while (!ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling pace only
      ASSERT_TRUE(ended()) << folder_->ReadFile("run-output");
      if (row.killedBeforeEnd) {
        program.Kill();
      } else if (ReadBytes(machineLog).find("reboot") != std::string::npos) {
        program.Signal(SIGTERM);
        EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), 128 + SIGTERM) << folder_->ReadFile("run-output");
      } else {
        EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), 0) << folder_->ReadFile("run-output");
      }
    }
    std::string output = folder_->ReadFile("run-output");
    if (row.killedBeforeEnd) {
      ASSERT_TRUE(fs::is_symlink(linked)) << output;
      ASSERT_EQ(fs::exists(folder_->File("bin/ctrstate.xml")), row.checkpoint) << output;
    } else if (!row.replaced) {
      EXPECT_NE(output.find("Failed while encrypting files"), std::string::npos) << output;
    }
    // The start at log-on after the kill or the failed run's reboot.
    if (fs::exists(autostart_)) {
      ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "start-output"));
      output += folder_->ReadFile("start-output");
    }
    EXPECT_EQ(output.find("Invalid harness state file"), std::string::npos) << output;
    if (row.checkpoint) {
      EXPECT_NE(output.find("Unexpected reboot occured"), std::string::npos) << output;
    }
    const std::string why = plain + ".enc is a symbolic link, not the encrypted form listed for " + plain;
    if (row.replaced) {
      EXPECT_FALSE(fs::is_symlink(plain)) << output;
      EXPECT_TRUE(!fs::is_symlink(plain) && ReadBytes(plain) == encryptedProtected_) << output;
      EXPECT_FALSE(fs::exists(fs::symlink_status(plain + ".enc"))) << output;
      EXPECT_FALSE(fs::exists(harnessState)) << output;
      EXPECT_EQ(output.find(why), std::string::npos) << output;
      if (!row.killedBeforeEnd) {
        EXPECT_NE(output.find("Test completed."), std::string::npos) << output;
      }
    } else {
      // The link is not the encrypted form: nothing goes back, and each
      // start says which file it is and why in its box (the log's line of
      // the put-back goes on with "; it is not put back"), and keeps the
      // record.
      EXPECT_NE(folder_->ReadFile("start-output").find(why + "\n"), std::string::npos) << output;
      EXPECT_NE(folder_->ReadFile("start-output").find("The harness state file " + harnessState + " was kept"),
                std::string::npos)
          << output;
      EXPECT_TRUE(fs::is_symlink(plain + ".enc")) << output;
      EXPECT_TRUE(fs::exists(harnessState)) << output;
      ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Next"), "next-output"));
      const std::string refused = folder_->ReadFile("next-output");
      EXPECT_NE(refused.find(why + "\n"), std::string::npos) << refused;
      EXPECT_NE(refused.find("The harness state file " + harnessState + " was kept"), std::string::npos) << refused;
      EXPECT_EQ(refused.find("Invalid harness state file"), std::string::npos) << refused;
      EXPECT_TRUE(fs::exists(harnessState)) << refused;
      EXPECT_TRUE(fs::is_symlink(plain + ".enc")) << refused;
      std::error_code noResults;
      for (const auto& entry : fs::directory_iterator(folder_->File("Results"), noResults))
        EXPECT_NE(entry.path().filename().string().rfind("Next", 0), 0u) << "a run was made\n" << refused;
    }
    EXPECT_EQ(outside.Touched(), "") << "nothing outside the benchmark folder is opened or changed";
    EXPECT_TRUE(ReadBytes(target) == (row.replaced ? plainProtected_ : encryptedProtected_))
        << "the file outside is as it was moved there";
    if (!row.replaced) {
      // The encrypted form back in place of the link: the next start puts
      // the workload back, and nothing of it stays plain.
      fs::remove(plain + ".enc");
      fs::rename(target, plain + ".enc");
      ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Mended"), "mended-output"));
      const std::string mended = folder_->ReadFile("mended-output");
      EXPECT_EQ(mended.find(why), std::string::npos) << mended;
      EXPECT_FALSE(fs::exists(harnessState)) << mended;
      EXPECT_TRUE(ReadBytes(plain) == encryptedProtected_) << mended;
      EXPECT_FALSE(fs::exists(fs::symlink_status(plain + ".enc"))) << mended;
    }
    ExpectNoPlainOrTemporaryFile(row.name);
    ExpectNoLeftoverProcess(row.name);
    fs::remove(autostart_);
  }
}

// A signal from outside (a shutdown's SIGTERM, a hang-up, Ctrl+C or Ctrl+\ in
// the terminal the program was started from) in the middle of a
// workload script after the run's first checkpoint: the script and what it
// started end, the protected workload goes back to its encrypted form, the
// state and the log-on entry stay. The next log-on resumes the run as after
// a reboot: the steps after the checkpoint read the workload decrypted
// again, the run completes with its score, and the workload ends encrypted.
TEST_F(WholeRunKillTest, TerminationMidScriptEndsTheScriptsAndKeepsTheRunForResume) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
      {"SIGINT", SIGINT},
      {"SIGQUIT", SIGQUIT},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    // Long the first time; at once when the run goes on after the restart.
    ASSERT_NO_FATAL_FAILURE(
        WriteLongRunPlan("sleep 300 &amp; echo \"$$ $!\" &gt; \"$BENCHMARK_DIR/workload-pids\"; wait"));
    long script = 0;
    long child = 0;
    {
      std::unique_ptr<ProgramProcess> started;
      {
        SignalDisposition taken(row.signal, SIG_DFL);
        started = std::make_unique<ProgramProcess>(RunArguments("Terminated"), folder_->File("terminated-output"));
      }
      ProgramProcess& program = *started;
      ASSERT_TRUE(program.Started());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream pids(folder_->ReadFile("workload-pids"));
        if (pids >> script >> child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
      }
      ASSERT_GT(child, 0) << folder_->ReadFile("terminated-output");
      ASSERT_TRUE(fs::exists(folder_->File("bin/harstate.xml")));
      ASSERT_TRUE(fs::exists(folder_->File("bin/ctrstate.xml"))) << "the checkpoint before the script was saved";
      program.Signal(row.signal);
      ASSERT_NO_FATAL_FAILURE(ExpectRunKept(program, 128 + row.signal, "terminated-output", row.name));
    }
    for (const long pid : {script, child})
      EXPECT_EQ(testing_support::ReadProcEntry(pid, "cmdline").find("sleep"), std::string::npos)
          << pid << " still runs";
    ASSERT_NO_FATAL_FAILURE(ExpectResumedRunCompletes());
    const std::string resumed = folder_->ReadFile("resumed-output");
    EXPECT_EQ(resumed.find("Unexpected reboot occured"), std::string::npos) << resumed;
  }
}

// A scenario whose script fails (exit 255, a script error) the first time
// and measures at once when the run goes on after a restart.
constexpr char kFlaky[] = "%BENCHMARK_DIR%/Scenarios/Flaky.xml";
constexpr char kFlakyScript[] =
    "/bin/sh -c 'if [ -e \"$BENCHMARK_DIR/failed-once\" ]; then . \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; "
    "measure flaky 1 quick true; exit 0; fi; touch \"$BENCHMARK_DIR/failed-once\"; exit 255'";

// Waits until the program shows a window titled `title`.
bool WaitForWindow(ProgramProcess& program, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& shown : program.ShownWindowTitles())
      if (shown == title) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
  }
  return false;
}

// A shutdown or a log-out signals the program whatever window it shows:
// the window ends, the run is put back and the program ends with 128 + the
// signal at once, never hanging in the window's loop; a second signal
// changes nothing. The next start takes the run up.
TEST_F(WholeRunKillTest, SignalWhileADialogOrBoxWaitsEndsItAndKeepsTheRun) {
  const struct {
    const char* name;
    std::vector<std::string> switches;
    const char* window;  // none: the error state's batch file is waited for
    std::vector<int> signals;
    int status;
    int resumedError;  // the results file's error code after the next start
  } cases[] = {
      // The batch file runs as long as it likes; the program ends all the
      // same, without returning to the wait.
      {"error state waiting for its batch file", {"-r", "2", "-w", "300"}, "", {SIGTERM}, 128 + SIGTERM, 0},
      {"retry offer", {"-r", "2", "-w", "300"}, "Vantora 2012", {SIGTERM}, 128 + SIGTERM, 0},
      {"retry offer, hang-up then terminate", {"-r", "2", "-w", "6"}, "Vantora 2012", {SIGHUP, SIGTERM},
       128 + SIGHUP, 0},
      // Debug mode ends a failed run at once; without a result browser its
      // end is a box.
      {"end-of-run box", {"-r", "0", "-d"}, "Vantora 2012 Warning", {SIGTERM}, 128 + SIGTERM, 3002},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    fs::remove(programDir_ + "/Vantora 2012 Result Browser");
    ASSERT_NO_FATAL_FAILURE(WriteScenario("Flaky", kFlakyScript, kFlaky));
    const std::string compile = kCompile;
    const std::string flaky = kFlaky;
    ASSERT_NO_FATAL_FAILURE(WritePlan("<security group=\"DV\">" + compile + "</security><decrypt group=\"DV\">" +
                                      compile + "</decrypt><iteration><checkpoint/><scenario section=\"scripts\" "
                                      "group=\"DA\">" + flaky + "</scenario></iteration><encrypt group=\"DV\">" +
                                      compile + "</encrypt>",
                                      "%BENCHMARK_DIR%/Automation/ProcessError.bat"));
    const bool batchFile = std::string(row.window).empty();
    if (batchFile) {
      ASSERT_TRUE(folder_->WriteFile("Automation/ProcessError.bat",
                                     "#!/bin/sh\ntouch \"$BENCHMARK_DIR/batch-running\"\nexec sleep 120\n"));
      fs::permissions(folder_->File("Automation/ProcessError.bat"), fs::perms::owner_all, fs::perm_options::replace);
    }
    ProgramProcess::Arguments arguments = {programDir_ + "/Vantora 2012", "-p", "Windowed", "-i", "1", "-v"};
    arguments.insert(arguments.end(), row.switches.begin(), row.switches.end());
    {
      std::unique_ptr<ProgramProcess> started;
      {
        SignalDisposition hangUpEnds(SIGHUP, SIG_DFL);
        started = std::make_unique<ProgramProcess>(arguments, folder_->File("window-output"));
      }
      ProgramProcess& program = *started;
      ASSERT_TRUE(program.Started());
      if (batchFile) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!fs::exists(folder_->File("batch-running")) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling pace only
        ASSERT_TRUE(fs::exists(folder_->File("batch-running"))) << folder_->ReadFile("window-output");
      } else {
        ASSERT_TRUE(WaitForWindow(program, row.window)) << folder_->ReadFile("window-output");
      }
      // Each later signal comes while the program ends after the first: two
      // sent at once may reach two of its threads in either order.
      for (const int signal : row.signals) {
        program.Signal(signal);
        const std::string handled = "ended by signal " + std::to_string(row.signals.front());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (folder_->ReadFile("window-output").find(handled) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling pace only
      }
      ASSERT_NO_FATAL_FAILURE(ExpectRunKept(program, row.status, "window-output", row.name));
    }
    const std::string output = folder_->ReadFile("window-output");
    EXPECT_NE(output.find("ended by signal " + std::to_string(row.signals.front())), std::string::npos) << output;

    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "resumed-output"));
    const std::string resumed = folder_->ReadFile("resumed-output");
    EXPECT_EQ(resumed.find("Unexpected reboot occured"), std::string::npos) << resumed;
    EXPECT_FALSE(fs::exists(folder_->File("bin/ctrstate.xml"))) << resumed;
    EXPECT_FALSE(fs::exists(autostart_)) << resumed;
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder_->File("Results"))) {
      if (entry.path().extension() != ".fdr") continue;
      ResultsFile results;
      ASSERT_TRUE(results.Read(wxString::FromUTF8(entry.path().string()), false));
      EXPECT_EQ(results.GetErrorCode(), row.resumedError) << results.GetErrorMessage() << "\n" << resumed;
      found = true;
    }
    EXPECT_TRUE(found) << resumed;
    ExpectNoPlainOrTemporaryFile(std::string(row.name) + ", resumed");
  }
}

// A signal while a box of the start-up or the About dialog waits, before
// any run: the window ends and the program with it, at once.
TEST_F(WholeRunKillTest, SignalWhileAStartBoxOrTheAboutDialogWaitsEndsTheProgram) {
  const struct {
    const char* name;
    bool lostRunEntry;  // a log-on entry without a state: "the run was lost"
    const char* window;
  } cases[] = {
      {"lost-run box at start", true, "Vantora 2012 Warning"},
      {"About dialog", false, "About Vantora 2012"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    if (row.lostRunEntry) {
      fs::create_directories(autostart_.parent_path());
      std::ofstream(autostart_) << "[Desktop Entry]\nType=Application\nExec=true\n";
    }
    std::unique_ptr<ProgramProcess> started;
    {
      SignalDisposition hangUpEnds(SIGHUP, SIG_DFL);
      started = std::make_unique<ProgramProcess>(ProgramProcess::Arguments{programDir_ + "/Vantora 2012"},
                                                 folder_->File("start-output"));
    }
    ProgramProcess& program = *started;
    ASSERT_TRUE(program.Started());
    if (!row.lostRunEntry) {
      ASSERT_TRUE(WaitForWindow(program, "Tovix Vantora 2012 1.0.2.128")) << folder_->ReadFile("start-output");
      // Ctrl+A in the main window, until the dialog shows.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      bool shown = false;
      while (!shown && std::chrono::steady_clock::now() < deadline) {
        testing_support::RunProgram({{"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid()),
                                      "--name", "^Tovix Vantora 2012", "windowfocus", "--sync", "%1", "key",
                                      "ctrl+a"},
                                     {},
                                     {}});
        for (const std::string& title : program.ShownWindowTitles()) shown = shown || title == row.window;
      }
    }
    ASSERT_TRUE(WaitForWindow(program, row.window)) << folder_->ReadFile("start-output");
    const auto signalled = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), 128 + SIGTERM) << folder_->ReadFile("start-output");
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(15));
    EXPECT_NE(folder_->ReadFile("start-output").find("ended by signal 15"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_->File("bin/ctrstate.xml")));
    EXPECT_FALSE(fs::exists(folder_->File("Results"))) << "no run was started on the way out";
  }
}

// The display ends under the program (a log-out, a shutdown, the X server
// killed), with or without a signal to the program at the same moment, at
// several moments after the decrypt step: the run is put back before the
// process ends, and the next start resumes it instead of calling it an
// unexpected reboot, decrypts the workload again for the steps after the
// checkpoint and completes the run.
TEST_F(WholeRunKillTest, TheDisplaysEndPutsTheRunBackBeforeTheProgramEnds) {
  const struct {
    const char* name;
    std::chrono::milliseconds afterDecrypt;
    bool signalToo;
    int status;
  } cases[] = {
      {"program and X server terminated 0.5 s after the decrypt", std::chrono::milliseconds(500), true,
       128 + SIGTERM},
      {"program and X server terminated 2 s after the decrypt", std::chrono::milliseconds(2000), true,
       128 + SIGTERM},
      {"X server alone terminated 1 s after the decrypt", std::chrono::milliseconds(1000), false, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    ASSERT_NO_FATAL_FAILURE(WriteLongRunPlan("sleep 300"));
    testing_support::OwnXServer server(folder_->File("xvfb-output"));
    const std::string display = server.WaitForDisplay();
    ASSERT_FALSE(display.empty()) << folder_->ReadFile("xvfb-output");
    ProgramProcess::Arguments arguments = {"env", "DISPLAY=" + display};
    const ProgramProcess::Arguments run = RunArguments("Display");
    arguments.insert(arguments.end(), run.begin(), run.end());
    {
      ProgramProcess program(arguments, folder_->File("display-output"));
      ASSERT_TRUE(program.Started());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!fs::exists(folder_->File("bin/harstate.xml")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling pace only
      ASSERT_TRUE(fs::exists(folder_->File("bin/harstate.xml"))) << folder_->ReadFile("display-output");
      std::this_thread::sleep_for(row.afterDecrypt);  // the moment to end at, not a wait for a condition
      if (row.signalToo) program.Signal(SIGTERM);
      server.Signal(SIGTERM);
      ASSERT_NO_FATAL_FAILURE(ExpectRunKept(program, row.status, "display-output", row.name));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectResumedRunCompletes());
    const std::string resumed = folder_->ReadFile("resumed-output");
    EXPECT_EQ(resumed.find("Unexpected reboot occured"), std::string::npos) << resumed;
  }
}

// Started with the hang-up ignored (nohup), the program keeps it ignored:
// the end of the session that started it does not end its run, while a
// shutdown's SIGTERM still does.
TEST_F(WholeRunKillTest, HangUpIgnoredAtStartStaysIgnored) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  ASSERT_NO_FATAL_FAILURE(WriteScenario("Long", "/bin/sh -c 'sleep 300'", "%BENCHMARK_DIR%/Scenarios/Long.xml"));
  ASSERT_NO_FATAL_FAILURE(WritePlan("<checkpoint/><iteration><scenario section=\"scripts\" group=\"DA\">"
                                    "%BENCHMARK_DIR%/Scenarios/Long.xml</scenario></iteration>"));
  std::unique_ptr<ProgramProcess> started;
  {
    SignalDisposition nohup(SIGHUP, SIG_IGN);
    started = std::make_unique<ProgramProcess>(RunArguments("NoHangUp"), folder_->File("nohup-output"));
  }
  ProgramProcess& program = *started;
  ASSERT_TRUE(program.Started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (folder_->ReadFile("nohup-output").find("controller started successfully") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
  std::istringstream status(testing_support::ReadProcEntry(program.Pid(), "status"));
  std::string line;
  unsigned long long ignored = 0;
  while (std::getline(status, line))
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_NE(ignored & (1ull << (SIGHUP - 1)), 0u) << "SIGHUP is no longer ignored";
  // Had the hang-up been taken, the program would end with 128 + SIGHUP.
  program.Signal(SIGHUP);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(std::chrono::minutes(1)), 128 + SIGTERM) << folder_->ReadFile("nohup-output");
}

// Two benchmark programs in different sessions (their own runtime folders)
// on one benchmark folder: the second refuses to start and says which
// program holds the folder; the first goes on untouched.
TEST_F(WholeRunKillTest, SecondProgramOnAClaimedFolderRefusesToStart) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  fs::create_directories(folder_->File("session-a"));
  fs::create_directories(folder_->File("session-b"));
  ProgramProcess first({"env", "XDG_RUNTIME_DIR=" + folder_->File("session-a"), programDir_ + "/Vantora 2012"},
                       folder_->File("first-output"));
  ASSERT_TRUE(first.Started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (folder_->ReadFile("first-output").find("started") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
  ASSERT_NE(folder_->ReadFile("first-output").find("started"), std::string::npos);

  ProgramProcess second({"env", "XDG_RUNTIME_DIR=" + folder_->File("session-b"), programDir_ + "/Vantora 2012",
                         "-p", "Second", "-i", "1", "-n"},
                        folder_->File("second-output"));
  ASSERT_TRUE(second.Started());
  EXPECT_TRUE(second.EndByConfirmingOrClosing(std::chrono::minutes(2), folder_->Path()));
  EXPECT_EQ(second.ExitCode(), 255) << folder_->ReadFile("second-output");
  EXPECT_NE(folder_->ReadFile("second-output").find("is in use by Vantora 2012."), std::string::npos)
      << folder_->ReadFile("second-output");
  EXPECT_FALSE(fs::exists(folder_->File("Results/Second"))) << "nothing written";
  EXPECT_FALSE(fs::exists(autostart_));
  first.Kill();
}

// One campaign of random kill points for each seed.
class WholeRunKillCampaign : public WholeRunKillTest, public testing::WithParamInterface<unsigned long> {};

TEST_P(WholeRunKillCampaign, RandomKillsLeaveNothingBrokenAndTheNextRunCompletes) {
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

INSTANTIATE_TEST_SUITE_P(Seeds, WholeRunKillCampaign, testing::ValuesIn(CampaignSeeds()),
                         [](const testing::TestParamInfo<unsigned long>& seed) {
                           return "Seed" + std::to_string(seed.param);
                         });

}  // namespace
