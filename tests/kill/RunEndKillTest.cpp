// The last moments of a run of the real benchmark program, stopped from
// outside: killed while its log is moved into its folder, or short of disk
// space there or mid-run. Each run's log ends up with that run and no other
// run's log begins with its lines; a run whose state the full disk could not
// mark for resuming still resumes once space is freed.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/kill/ProgramProcess.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramProcess;

// The line every start of the program writes first.
constexpr char kStartedLine[] = "Vantora 2012 1.0.2.128 (64) started";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A tmpfs of `size` mounted over `folder` while it lives; only for a case
// run in a mount namespace of its own.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// The script of a scenario that fills the file system of the folder FOLDER
// (below the benchmark folder) up once and keeps what it wrote there, then
// measures.
constexpr char kFillScript[] =
    "/bin/sh -c '[ -e \"$BENCHMARK_DIR/filled\" ] || { touch \"$BENCHMARK_DIR/filled\"; "
    "dd if=/dev/zero of=\"$BENCHMARK_DIR/FOLDERfiller\" bs=4096 2&gt;/dev/null; }; "
    ". \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; measure fill 1 quick true; exit 0'";

class RunEndKillTest : public testing::Test {
 protected:
  void SetUp() override {
    autostart_ = ProgramProcess::LogOnEntryFile();
    ASSERT_FALSE(autostart_.empty());
    fs::remove(autostart_);
  }

  // The test's folder, with the program in a folder of its own beside a
  // stand-in result browser.
  void MakeFolder() {
    folder_ = std::make_unique<testing_support::TempBenchmarkDir>();
    programDir_ = folder_->File("program");
    ASSERT_TRUE(testing_support::InstallProgramFolder(
        programDir_, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
  }

  // A fresh copy of the sample folder in `benchmark`, below the test's
  // folder (the test's folder itself when empty), with a plan of quick
  // scenarios.
  void PrepareFolder(const std::string& benchmark = "", bool samplePlan = false) {
    if (!folder_) {
      ASSERT_NO_FATAL_FAILURE(MakeFolder());
    }
    bench_ = benchmark.empty() ? folder_->Path() : folder_->File(benchmark);
    // TempBenchmarkDir puts the variable back when it goes.
    setenv("BENCHMARK_DIR", bench_.c_str(), 1);
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(bench_));
    if (samplePlan) return;
    ASSERT_TRUE(testing_support::WriteQuickScenario(bench_));
    // A step before the first checkpoint makes it save the state.
    ASSERT_TRUE(testing_support::WriteShortPlan(QuickSteps() + "<checkpoint/></iteration>"));
  }

  static std::string Step(const std::string& scenario, const std::string& section = "scripts",
                          const std::string& group = "DA") {
    return "<scenario section=\"" + section + "\" group=\"" + group + "\">" + scenario + "</scenario>";
  }

  // The plan's steps up to the iteration's quick step: what the iteration
  // runs after it and its end are the caller's.
  static std::string QuickSteps() {
    const std::string quick = testing_support::kQuickScenario;
    return Step(quick, "initialize") + "<checkpoint/><iteration>" + Step(quick);
  }

  std::string Bench(const std::string& relative) const { return bench_ + "/" + relative; }

  // The scenario Fill, which fills the file system of `folder` ("" for the
  // benchmark folder, else a name ending in "/") up once, mid-run, and a
  // plan that runs it after a saved checkpoint.
  void WriteFillScenario(const std::string& folder) {
    std::string script = kFillScript;
    script.replace(script.find("FOLDER"), 6, folder);
    const std::string fill = "%BENCHMARK_DIR%/Scenarios/Fill.xml";
    ASSERT_TRUE(testing_support::WriteSignedFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Fill</name><version>1.0</version><timeout>600"
        "</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/><scripts>"
        "<script>" + script + "</script></scripts><verify/></scenario>\n",
        "scenario", fill));
    ASSERT_TRUE(testing_support::WriteShortPlan(QuickSteps() + Step(fill, "scripts", "DV") + "<checkpoint/></iteration>",
                                                {"DA", "DV"}));
  }

  // The scenario Lock, which runs `command` once, mid-run, then measures,
  // and a plan that runs it after a saved checkpoint; with
  // `protectedWorkload`, while the sample's protected workload is
  // decrypted.
  void WriteOnceScenario(const std::string& command, bool protectedWorkload = false) {
    const std::string script = "/bin/sh -c '[ -e \"$BENCHMARK_DIR/done\" ] || { touch \"$BENCHMARK_DIR/done\"; " +
                               command + "; }; . \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; " +
                               "measure lock 1 quick true; exit 0'";
    const std::string lock = "%BENCHMARK_DIR%/Scenarios/Lock.xml";
    ASSERT_TRUE(testing_support::WriteSignedFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Lock</name><version>1.0</version><timeout>600"
        "</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/><scripts>"
        "<script>" + script + "</script></scripts><verify/></scenario>\n",
        "scenario", lock));
    const std::string compile = "%BENCHMARK_DIR%/Scenarios/Compile/Compile.xml";
    const std::string decrypt = "<security group=\"DV\">" + compile + "</security><decrypt group=\"DV\">" + compile +
                                "</decrypt>";
    const std::string encrypt = "<encrypt group=\"DV\">" + compile + "</encrypt>";
    ASSERT_TRUE(testing_support::WriteShortPlan((protectedWorkload ? decrypt : "") + QuickSteps() +
                                                    Step(lock, "scripts", "DV") + "<checkpoint/></iteration>" +
                                                    (protectedWorkload ? encrypt : ""),
                                                {"DA", "DV"}));
  }

  ProgramProcess::Arguments RunArguments(const std::string& project,
                                         const std::vector<std::string>& settings = {}) const {
    ProgramProcess::Arguments command = {programDir_ + "/Vantora 2012", "-p", project, "-i", "1", "-n", "-v"};
    // On the sample plan, a run of the group whose workload is protected.
    if (samplePlan_) command.insert(command.end(), {"-s", "DV"});
    if (settings.empty()) return command;
    return ProgramProcess::WithPreloadedLibrary(VANTORA_KILL_AT_RENAME_LIBRARY, settings, command);
  }

  // Starts `arguments` and waits for its end, confirming its boxes; the
  // output goes to `output` in the test's folder.
  void RunToItsEnd(const ProgramProcess::Arguments& arguments, const std::string& output) {
    ASSERT_FALSE(arguments.empty()) << "no log-on entry to start the program from";
    ProgramProcess program(arguments, folder_->File(output));
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(3), bench_)) << folder_->ReadFile(output);
    std::cout << "  " << output << ": " << program.GetEnding() << std::endl;
  }

  ProgramProcess::Arguments LogOnCommand() const {
    if (!fs::exists(autostart_)) return {};
    return ProgramProcess::ParseExecLine(ReadBytes(autostart_));
  }

  // The folder of the one run of `project`; empty when there is none.
  fs::path RunFolderOf(const std::string& project) const {
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(Bench("Results"), none))
      if (entry.path().filename().string().rfind(project + "-", 0) == 0) return entry.path();
    return fs::path();
  }

  // The results of `project`'s run say it completed.
  void ExpectCompleted(const std::string& project, size_t expectedResults, const std::string& context) {
    const fs::path run = RunFolderOf(project);
    ASSERT_FALSE(run.empty()) << context;
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8((run / (project + ".fdr")).string()), true)) << context;
    EXPECT_EQ(results.GetErrorCode(), 0) << context << ": " << results.GetErrorMessage();
    EXPECT_EQ(results.GetResults().size(), expectedResults) << context;
  }

  // Nothing of a run is left in bin/ or the autostart folder for a later
  // start to take up, set aside or misread.
  void ExpectNothingLeftInBin(const std::string& context) const {
    EXPECT_FALSE(fs::exists(Bench("bin/ctrstate.xml"))) << context;
    EXPECT_FALSE(fs::exists(Bench("bin/ctrstate.reserve"))) << context;
    EXPECT_FALSE(fs::exists(autostart_)) << context;
    for (const auto& entry : fs::directory_iterator(Bench("bin")))
      EXPECT_NE(entry.path().filename().string().rfind("applog", 0), 0u) << entry.path() << " left\n" << context;
  }

  // The log of `project`'s run is in its folder, with the lines of
  // `starts` starts of the program: the run's own, then those of the starts
  // that ended it.
  std::string ExpectLogInRunFolder(const std::string& project, size_t starts, const std::string& context) const {
    const fs::path run = RunFolderOf(project);
    EXPECT_FALSE(run.empty()) << context;
    const std::string log = run.empty() ? std::string() : ReadBytes(run / "applog.txt");
    EXPECT_EQ(log.substr(0, log.find("\r\n")).find(kStartedLine) != std::string::npos, true)
        << "the run's log begins elsewhere\n" << log.substr(0, 400) << "\n" << context;
    EXPECT_EQ(CountOf(log, kStartedLine), starts) << log << "\n" << context;
    return log;
  }

  // One case of StateOfARunLostToAReadOnlyBinIsRemovedByTheNextStart, in
  // a prepared folder.
  void ExpectReadOnlyBinLosesTheRunOnly(bool protectedWorkload);

  std::unique_ptr<testing_support::TempBenchmarkDir> folder_;
  bool samplePlan_ = false;
  std::string bench_;
  std::string programDir_;
  fs::path autostart_;
};

// The end of a completed run is killed while its log is copied into its
// folder, or after the copy just before the log in bin/ is removed, or once
// the log moved, before the run's log-on entry and state go; or the copy
// fails as on a full disk. The killed run is ended by the next start
// from its log-on entry; either way the run's log, whole from its first
// line to its end, is in its folder, or (the copy failed) in bin/ under the
// run's name, which the end-of-run box names. The next run's log begins
// with that run's own first line and holds no line of the earlier run.
TEST_F(RunEndKillTest, EachRunsLogStaysWithItsRun) {
  const struct {
    const char* name;
    const char* setting;
    bool killed;         // the program is killed, and ended by its next start
    bool inRunFolder;    // where the log ends up
  } cases[] = {
      {"killed while the log is copied", "VANTORA_KILL_AT_RENAME=applog.txt", true, true},
      {"killed before the log in bin is removed", "VANTORA_KILL_AT_REMOVE=bin/applog.txt", true, true},
      {"killed after the log moved, before the run's state goes", "VANTORA_KILL_AT_REMOVE=StartVantora.desktop", true,
       true},
      {"no space for the copy", "VANTORA_RENAME_FAILS=applog.txt", false, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    {
      ProgramProcess program(RunArguments("First", {test.setting}), folder_->File("first-output"));
      ASSERT_TRUE(program.Started());
      EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(5), bench_));
      const std::string output = folder_->ReadFile("first-output");
      ASSERT_EQ(output.find("KillAtRename: killed") != std::string::npos, test.killed) << output;
      if (!test.killed) {
        EXPECT_EQ(program.ExitCode(), 0) << output;
      }
    }
    std::string ended = folder_->ReadFile("first-output");
    if (test.killed) {
      ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "restart-output"));
      ended = folder_->ReadFile("restart-output");
    }
    EXPECT_NE(ended.find("Test completed."), std::string::npos) << ended;
    EXPECT_FALSE(fs::exists(Bench("bin/ctrstate.xml"))) << ended;
    EXPECT_FALSE(fs::exists(autostart_)) << ended;
    EXPECT_FALSE(fs::exists(Bench("bin/applog.txt"))) << "left for the next run to carry on\n" << ended;

    const fs::path first = RunFolderOf("First");
    ASSERT_FALSE(first.empty());
    ASSERT_NO_FATAL_FAILURE(ExpectCompleted("First", 1, test.name));
    const fs::path kept = fs::path(Bench("bin")) / ("applog-" + first.filename().string() + ".txt");
    const fs::path firstLogFile = test.inRunFolder ? first / "applog.txt" : kept;
    EXPECT_EQ(fs::exists(first / "applog.txt"), test.inRunFolder) << ended;
    if (!test.inRunFolder) {
      EXPECT_NE(ended.find("The run's log could not be copied to its folder"), std::string::npos) << ended;
      EXPECT_NE(ended.find("it stays in " + kept.string()), std::string::npos) << ended;
    }
    const std::string firstLog = ReadBytes(firstLogFile);
    ASSERT_FALSE(firstLog.empty()) << firstLogFile;
    const std::string firstLine = firstLog.substr(0, firstLog.find("\r\n"));
    EXPECT_NE(firstLine.find(kStartedLine), std::string::npos) << firstLine;
    EXPECT_NE(firstLog.find("StandAloneApp::OnControllerDone: Test completed."), std::string::npos) << firstLog;
    // The killed start's lines and the ending start's both, once each.
    EXPECT_EQ(CountOf(firstLog, kStartedLine), test.killed ? 2u : 1u) << firstLog;

    {
      ProgramProcess program(RunArguments("Second"), folder_->File("second-output"));
      ASSERT_TRUE(program.Started());
      EXPECT_EQ(program.WaitForExit(std::chrono::minutes(5)), 0) << folder_->ReadFile("second-output");
    }
    const std::string secondLog = ReadBytes(RunFolderOf("Second") / "applog.txt");
    // One start of the program only: the earlier run's lines begin with one.
    EXPECT_EQ(secondLog.find(kStartedLine), firstLine.find(kStartedLine)) << secondLog.substr(0, 400);
    EXPECT_EQ(CountOf(secondLog, kStartedLine), 1u) << secondLog.substr(0, 400);
    EXPECT_EQ(ReadBytes(firstLogFile), firstLog) << "the earlier run's log changed";
  }
}

// The end of a completed run removes its log-on entry, its reserve and its
// state file in turn. Killed just before each of them, it leaves the
// program's next start an end to finish: that start finishes it (the run
// stays completed, its log in its folder) and then makes the run its own
// command line asks for; started without one, as the log-on entry starts
// it, it ends as the earlier run of the command line would have, and
// makes no run. Nothing of either run is left in bin/.
TEST_F(RunEndKillTest, EndCutAfterEachRemovalLeavesTheNextStartToItsCommandLine) {
  // The run's start makes its reserve anew: the removal of the end is the
  // second.
  const std::vector<std::string> reserve = {"VANTORA_KILL_AT_REMOVE=ctrstate.reserve", "VANTORA_KILL_AT_REMOVE_SKIP=1"};
  const struct {
    const char* name;
    std::vector<std::string> settings;
    bool commandLine;  // the next start is given a new run; else it has no arguments
  } cases[] = {
      {"killed before the log-on entry goes", {"VANTORA_KILL_AT_REMOVE=StartVantora.desktop"}, true},
      {"killed before the reserve goes", reserve, true},
      {"killed before the state file goes", {"VANTORA_KILL_AT_REMOVE=ctrstate.xml"}, true},
      {"killed before the reserve goes, then a start without arguments", reserve, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("First", test.settings), "first-output"));
    const std::string killed = folder_->ReadFile("first-output");
    ASSERT_NE(killed.find("KillAtRename: killed before removing"), std::string::npos) << killed;
    ASSERT_NE(killed.find("StandAloneApp::OnControllerDone: Test completed."), std::string::npos) << killed;

    ProgramProcess::Arguments next = RunArguments("Next");
    if (!test.commandLine) next.resize(1);
    ProgramProcess program(next, folder_->File("next-output"));
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(5), bench_));
    const std::string output = folder_->ReadFile("next-output");
    std::cout << "  " << test.name << ": " << program.GetEnding() << std::endl;
    EXPECT_EQ(output.find("is ignored"), std::string::npos) << output;
    EXPECT_EQ(output.find("Unexpected reboot"), std::string::npos) << output;
    EXPECT_NE(output.find("the earlier run is over: Test completed."), std::string::npos) << output;
    ASSERT_NO_FATAL_FAILURE(ExpectCompleted("First", 1, test.name));
    const std::string firstLog = ExpectLogInRunFolder("First", 2, test.name);
    EXPECT_NE(firstLog.find("the earlier run is over"), std::string::npos) << firstLog;
    if (test.commandLine) {
      EXPECT_EQ(program.ExitCode(), 0) << output;
      ASSERT_NO_FATAL_FAILURE(ExpectCompleted("Next", 1, test.name));
      const std::string nextLog = ReadBytes(RunFolderOf("Next") / "applog.txt");
      EXPECT_EQ(nextLog.find("the earlier run is over"), std::string::npos) << nextLog;
    } else {
      EXPECT_EQ(program.ExitCode(), 0) << output;
      EXPECT_TRUE(RunFolderOf("Next").empty()) << output;
    }
    ExpectNothingLeftInBin(output);
  }
}

// A run that nothing will finish any more is recorded as lost by the next
// start from its log-on entry, whichever way it was lost: killed after its
// first checkpoint ("Unexpected reboot occured"), killed before it, or
// killed and its state file removed. Its results file records it; its log,
// the lost run's lines and then those of the start that recorded it, is in
// its folder; its reserve is gone, and nothing is left in bin/.
TEST_F(RunEndKillTest, LostRunKeepsItsLogInItsFolderAndLeavesNoReserve) {
  const struct {
    const char* name;
    std::vector<std::string> settings;
    bool removeState;  // the state file is removed before the next start
    const char* told;  // what the next start says
  } cases[] = {
      {"killed after the first checkpoint",
       {"VANTORA_KILL_AT_RENAME=Lost.fdr", "VANTORA_KILL_AT_RENAME_TEXT=section=\"scripts\""}, false,
       "Unexpected reboot occured"},
      {"killed before the first checkpoint", {"VANTORA_KILL_AT_RENAME=ctrstate.xml"}, false,
       "The earlier run ended before it saved a state to resume from: it was lost."},
      {"killed after the first checkpoint, its state file removed",
       {"VANTORA_KILL_AT_RENAME=Lost.fdr", "VANTORA_KILL_AT_RENAME_TEXT=section=\"scripts\""}, true,
       "The earlier run ended before it saved a state to resume from: it was lost."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Lost", test.settings), "lost-output"));
    const std::string killed = folder_->ReadFile("lost-output");
    ASSERT_NE(killed.find("KillAtRename: killed"), std::string::npos) << killed;
    ASSERT_TRUE(fs::exists(Bench("bin/ctrstate.reserve"))) << killed;
    if (test.removeState) fs::remove(Bench("bin/ctrstate.xml"));
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "recording-output"));
    const std::string output = folder_->ReadFile("recording-output");
    EXPECT_NE(output.find(test.told), std::string::npos) << output;
    const fs::path run = RunFolderOf("Lost");
    ASSERT_FALSE(run.empty()) << output;
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8((run / "Lost.fdr").string()), true)) << output;
    EXPECT_TRUE(results.GetValid()) << output;
    EXPECT_EQ(results.GetErrorCode(), 2000) << output;
    const std::string log = ExpectLogInRunFolder("Lost", 2, test.name);
    EXPECT_NE(log.find("records the run as lost"), std::string::npos) << log;
    ExpectNothingLeftInBin(output);
  }
}

// A termination signal at each step of a run's end on the sample plan,
// from the harness state's removal after the encrypt step to the removal
// of the log-on entry: the program ends with 128 + the signal, its run's
// end done or left for the next start, and no box waits. The next start,
// without arguments as its log-on entry makes it, finishes an end left to
// it (the run completed, its log in its folder) and makes no run.
TEST_F(RunEndKillTest, SignalAtEachStepOfTheRunsEnd) {
  const struct {
    const char* name;
    int signal;
    std::vector<std::string> settings;
  } cases[] = {
      {"as the harness state goes after the encrypt step", SIGTERM, {"VANTORA_KILL_AT_REMOVE=harstate.xml"}},
      {"at the final results save", SIGTERM,
       {"VANTORA_KILL_AT_RENAME=End.fdr", "VANTORA_KILL_AT_RENAME_TEXT=<valid>true</valid>"}},
      {"at the final state save", SIGTERM,
       {"VANTORA_KILL_AT_RENAME=ctrstate.xml", "VANTORA_KILL_AT_RENAME_TEXT=<completedrun>true</completedrun>"}},
      {"as the log moves", SIGINT, {"VANTORA_KILL_AT_RENAME=applog.txt"}},
      {"as the log-on entry goes", SIGTERM, {"VANTORA_KILL_AT_REMOVE=StartVantora.desktop"}},
  };
  samplePlan_ = true;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_NO_FATAL_FAILURE(PrepareFolder("", true));
    // The sample plan's first step describes the system with the library
    // beside the program.
    const fs::path built = fs::path(VANTORA_PROGRAM).parent_path();
    fs::copy_file(built / "siw.so", fs::path(programDir_) / "siw.so", fs::copy_options::overwrite_existing);
    const std::string encrypted = folder_->ReadFile("Scenarios/Compile/workload.c");
    std::vector<std::string> settings = test.settings;
    settings.push_back("VANTORA_KILL_SIGNAL=" + std::to_string(test.signal));
    {
      ProgramProcess program(RunArguments("End", settings), folder_->File("end-output"));
      ASSERT_TRUE(program.Started());
      // Not a box is confirmed: one that waited would keep the program.
      EXPECT_EQ(program.WaitForExit(std::chrono::minutes(5)), 128 + test.signal) << folder_->ReadFile("end-output");
    }
    const std::string ended = folder_->ReadFile("end-output");
    ASSERT_NE(ended.find("KillAtRename: signal " + std::to_string(test.signal)), std::string::npos) << ended;
    EXPECT_NE(ended.find("ended by signal " + std::to_string(test.signal)), std::string::npos) << ended;

    ProgramProcess program({programDir_ + "/Vantora 2012"}, folder_->File("next-output"));
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(5), bench_));
    const std::string output = folder_->ReadFile("next-output");
    std::cout << "  " << test.name << ", next start: " << program.GetEnding() << std::endl;
    EXPECT_EQ(output.find("Unexpected reboot"), std::string::npos) << output;
    EXPECT_TRUE(RunFolderOf("Next").empty()) << output;
    const fs::path run = RunFolderOf("End");
    ASSERT_FALSE(run.empty()) << output;
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8((run / "End.fdr").string()), true)) << output;
    EXPECT_TRUE(results.GetValid()) << output;
    EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
    EXPECT_TRUE(folder_->ReadFile("Scenarios/Compile/workload.c") == encrypted) << "the workload is left plain";
    // Told by the end that was cut short, or by the start that finished it.
    const std::string log = ReadBytes(RunFolderOf("End") / "applog.txt");
    EXPECT_NE(log.find(": Test completed."), std::string::npos) << log;
    ExpectNothingLeftInBin(output);
  }
  samplePlan_ = false;
}

// A log found in bin/ when a run starts (an earlier start's or run's) is set
// aside under the time it was written and is not the new run's beginning.
TEST_F(RunEndKillTest, LogLeftInBinIsSetAsideWhenARunStarts) {
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  const std::string leftover = "2012-01-17 10:00:00: a line of an earlier start\r\n";
  std::ofstream(Bench("bin/applog.txt"), std::ios::binary) << leftover;
  {
    ProgramProcess program(RunArguments("Fresh"), folder_->File("fresh-output"));
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(std::chrono::minutes(5)), 0) << folder_->ReadFile("fresh-output");
  }
  const std::string log = ReadBytes(RunFolderOf("Fresh") / "applog.txt");
  EXPECT_EQ(log.find("a line of an earlier start"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.substr(0, log.find("\r\n")).find(kStartedLine), std::string::npos) << log.substr(0, 400);
  std::vector<fs::path> setAside;
  for (const auto& entry : fs::directory_iterator(Bench("bin")))
    if (entry.path().filename().string().rfind("applog-", 0) == 0) setAside.push_back(entry.path());
  ASSERT_EQ(setAside.size(), 1u);
  EXPECT_EQ(ReadBytes(setAside[0]), leftover);
  EXPECT_NE(log.find("set aside as " + setAside[0].string()), std::string::npos) << log;
}

// The benchmark folder is a small file system of its own that a workload
// fills up mid-run, so that not even the state file can be written again:
// the program ends with a box that says the run resumes, keeps the state
// marked for resuming and the log-on entry, and once space is freed the
// start from the log-on entry resumes the run and completes it.
TEST_F(RunEndKillTest, RunOnAFullDiskResumesOnceSpaceIsFreed) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnMountNamespace();
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  ASSERT_NO_FATAL_FAILURE(MakeFolder());
  // Only this process and what it starts see the mount.
  const SmallDisk disk(folder_->File("disk"), "4m");
  ASSERT_TRUE(disk.Mounted());
  ASSERT_NO_FATAL_FAILURE(PrepareFolder("disk"));
  ASSERT_NO_FATAL_FAILURE(WriteFillScenario(""));

  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Full"), "full-output"));
  const std::string full = folder_->ReadFile("full-output");
  ASSERT_TRUE(fs::exists(Bench("filler"))) << full;
  EXPECT_NE(full.find("Nothing was removed: the run resumes from its last good save"), std::string::npos) << full;
  EXPECT_EQ(full.find("records the run as lost"), std::string::npos) << full;
  ControllerState kept;
  ASSERT_TRUE(kept.Read(wxString::FromUTF8(Bench("bin/ctrstate.xml")), true)) << full;
  EXPECT_TRUE(kept.GetResume()) << full;
  EXPECT_TRUE(fs::exists(autostart_)) << full;

  fs::remove(Bench("filler"));
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(LogOnCommand(), "resumed-output"));
  const std::string resumed = folder_->ReadFile("resumed-output");
  EXPECT_EQ(resumed.find("Unexpected reboot occured"), std::string::npos) << resumed;
  EXPECT_NE(resumed.find("Test completed."), std::string::npos) << resumed;
  EXPECT_FALSE(fs::exists(Bench("bin/ctrstate.xml"))) << resumed;
  EXPECT_FALSE(fs::exists(autostart_)) << resumed;
  ASSERT_NO_FATAL_FAILURE(ExpectCompleted("Full", 2, "resumed"));
}

// Only the bin folder fills up, and it is too small even for the space a
// run holds back for its state: not even the state can be marked for a
// resume. The box says the run is lost and that its results file says why;
// the results file is final with an error that names the full disk, the
// run's log is in its folder, and no state or log-on entry is left for a
// next start to misread as an unexpected reboot.
TEST_F(RunEndKillTest, RunWhoseStateCannotBeKeptIsRecordedAsLostWithItsCause) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnMountNamespace();
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  const SmallDisk disk(Bench("bin"), "256k");
  ASSERT_TRUE(disk.Mounted());
  ASSERT_NO_FATAL_FAILURE(WriteFillScenario("bin/"));

  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Lost"), "lost-output"));
  const std::string lost = folder_->ReadFile("lost-output");
  ASSERT_TRUE(fs::exists(Bench("bin/filler"))) << lost;
  EXPECT_NE(lost.find("could not be kept for a resume either: the run is lost, and its results file"),
            std::string::npos)
      << lost;
  EXPECT_FALSE(fs::exists(Bench("bin/ctrstate.xml"))) << lost;
  EXPECT_FALSE(fs::exists(autostart_)) << lost;
  const fs::path runFolder = RunFolderOf("Lost");
  ASSERT_FALSE(runFolder.empty()) << lost;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8((runFolder / "Lost.fdr").string()), true)) << lost;
  EXPECT_TRUE(results.GetValid()) << lost;
  EXPECT_NE(results.GetErrorCode(), 0);
  EXPECT_NE(results.GetErrorMessage().Find("the disk is full"), wxNOT_FOUND) << results.GetErrorMessage();
  EXPECT_NE(ReadBytes(runFolder / "applog.txt").find("the run is lost"), std::string::npos);
}

// The bin folder is full before the run starts: not even the reserve for
// its state can be made, and its first state cannot be saved. The run is
// lost, and its results file says so and why at once (a full disk); its
// log is in its folder, and nothing of it is left for a next start.
TEST_F(RunEndKillTest, RunThatCouldNotSaveItsFirstStateIsRecordedWithItsCause) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnMountNamespace();
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  ASSERT_NO_FATAL_FAILURE(PrepareFolder());
  const SmallDisk disk(Bench("bin"), "256k");
  ASSERT_TRUE(disk.Mounted());
  {
    std::ofstream filler(Bench("bin/filler"), std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Full"), "full-output"));
  const std::string full = folder_->ReadFile("full-output");
  EXPECT_NE(full.find("The run had saved no state to resume from yet: it is lost, and its results file"),
            std::string::npos)
      << full;
  const fs::path runFolder = RunFolderOf("Full");
  ASSERT_FALSE(runFolder.empty()) << full;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8((runFolder / "Full.fdr").string()), true)) << full;
  EXPECT_TRUE(results.GetValid()) << full;
  EXPECT_NE(results.GetErrorCode(), 0);
  EXPECT_NE(results.GetErrorMessage().Find("the disk is full"), wxNOT_FOUND) << results.GetErrorMessage();
  EXPECT_NE(results.GetErrorMessage().Find("it had saved no state to resume from yet"), wxNOT_FOUND)
      << results.GetErrorMessage();
  EXPECT_NE(ReadBytes(runFolder / "applog.txt").find("it is lost"), std::string::npos);
  fs::remove(Bench("bin/filler"));
  ExpectNothingLeftInBin(full);
}

// The bin folder becomes read-only mid-run: the run's state can be neither
// saved nor removed, nor the harness state of a decrypted workload, whose
// files are put back all the same. The run is recorded as lost with its
// cause, and the box says which file stays and why, not that the harness
// state fails its check. Once the folder can be written again, the next
// start finds that run over, removes its files and makes the run its
// command line asks for.
TEST_F(RunEndKillTest, StateOfARunLostToAReadOnlyBinIsRemovedByTheNextStart) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnMountNamespace();
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  for (const bool protectedWorkload : {false, true}) {
    SCOPED_TRACE(protectedWorkload ? "the protected workload decrypted" : "no protected workload");
    ASSERT_NO_FATAL_FAILURE(PrepareFolder());
    fs::remove(Bench("done"));
    ASSERT_NO_FATAL_FAILURE(ExpectReadOnlyBinLosesTheRunOnly(protectedWorkload));
  }
}

void RunEndKillTest::ExpectReadOnlyBinLosesTheRunOnly(bool protectedWorkload) {
  const std::string bin = Bench("bin");
  const std::string encrypted = folder_->ReadFile("Scenarios/Compile/workload.c");
  // A read-only mount of the folder over itself (in the XML of the script,
  // "&amp;" stands for "&"): the files the program holds open stay on the
  // one below. Only this process and what it starts see it.
  ASSERT_NO_FATAL_FAILURE(WriteOnceScenario(
      "mount --bind \"$BENCHMARK_DIR/bin\" \"$BENCHMARK_DIR/bin\" &amp;&amp; mount -o remount,bind,ro \"$BENCHMARK_DIR/bin\"",
      protectedWorkload));

  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(RunArguments("Lost"), "lost-output"));
  const std::string lost = folder_->ReadFile("lost-output");
  ASSERT_TRUE(fs::exists(Bench("done"))) << lost;
  EXPECT_NE(lost.find("the run is lost, and its results file"), std::string::npos) << lost;
  EXPECT_NE(lost.find("The state file " + Bench("bin/ctrstate.xml") + " could not be removed (its folder cannot be "
                      "written)"),
            std::string::npos)
      << lost;
  EXPECT_EQ(lost.find("fails its check"), std::string::npos) << lost;
  EXPECT_EQ(lost.find("The harness state file " + Bench("bin/harstate.xml") +
                      " could not be removed (its folder cannot be written); the protected files it lists are back "
                      "in their encrypted form") != std::string::npos,
            protectedWorkload)
      << lost;
  EXPECT_TRUE(folder_->ReadFile("Scenarios/Compile/workload.c") == encrypted) << "the workload is left plain";
  EXPECT_FALSE(fs::exists(autostart_)) << lost;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8((RunFolderOf("Lost") / "Lost.fdr").string()), true)) << lost;
  EXPECT_TRUE(results.GetValid());
  const int32_t lostError = results.GetErrorCode();
  EXPECT_NE(lostError, 0);
  EXPECT_NE(results.GetErrorMessage().Find("cannot be written"), wxNOT_FOUND) << results.GetErrorMessage();

  ASSERT_EQ(umount2(bin.c_str(), MNT_DETACH), 0);
  ProgramProcess program(RunArguments("Next"), folder_->File("next-output"));
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(program.EndByConfirmingOrClosing(std::chrono::minutes(5), bench_));
  const std::string next = folder_->ReadFile("next-output");
  EXPECT_EQ(program.ExitCode(), 0) << next;
  EXPECT_EQ(next.find("Unexpected reboot"), std::string::npos) << next;
  EXPECT_EQ(next.find("is ignored"), std::string::npos) << next;
  ASSERT_NO_FATAL_FAILURE(ExpectCompleted("Next", 2, "after the folder became writable"));
  ASSERT_TRUE(results.Read(wxString::FromUTF8((RunFolderOf("Lost") / "Lost.fdr").string()), true));
  EXPECT_EQ(results.GetErrorCode(), lostError) << "the lost run's record changed";
  EXPECT_FALSE(fs::exists(Bench("bin/harstate.xml"))) << next;
  EXPECT_TRUE(folder_->ReadFile("Scenarios/Compile/workload.c") == encrypted) << "the workload is left plain";
  ExpectNothingLeftInBin(next);
}

}  // namespace
