#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include <wx/gdicmn.h>

#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/RunLoop.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProgram;
using testing_support::ProgramCommand;
using Words = std::vector<std::string>;

// The built program, run from the command line on a copy of the generated
// sample folder with a short plan: a checkpoint and one scenario. It sits in
// a folder of its own next to a stand-in result browser that notes the
// arguments it was started with.
class WholeProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    programDir_ = folder_.File("program");
    ASSERT_TRUE(testing_support::InstallProgramFolder(
        programDir_, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG},
        "printf '%s\\n' \"$@\" > \"" + folder_.File("browser-arguments") + "\"\n"));
  }

  bool WritePlan(const std::string& measure) { return testing_support::WriteShortPlan(measure); }

  // Signs the scenario `text` and saves it as `file` (a path with
  // %BENCHMARK_DIR%).
  static bool WriteScenario(const std::string& text, const wxString& file) {
    return testing_support::WriteSignedFile(text, "scenario", std::string(file.utf8_str()));
  }

  // Runs the program with `arguments` and the `environment` entries
  // ("NAME=value"), machine operations recorded in machine-control.log, and
  // answers each of its message boxes with the Return key, as a user would.
  // Returns its exit status.
  int RunProgram(const Words& arguments, const Words& environment = Words()) {
    ProgramCommand command;
    command.arguments = {"timeout", "300", programDir_ + "/Vantora 2012"};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    command.environment = {"VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine-control.log")};
    command.environment.insert(command.environment.end(), environment.begin(), environment.end());
    command.outputFile = folder_.File("program-output");
    ChildProgram program;
    if (!program.Start(command)) return -1;
    boxes_.clear();
    while (!program.Ended()) {
      for (const std::string& window : VisibleBoxes()) {
        if (std::find(boxes_.begin(), boxes_.end(), window) == boxes_.end()) boxes_.push_back(window);
        testing_support::RunProgram({{"xdotool", "windowfocus", "--sync", window, "key", "Return"}, {}, {}});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // polling pace only
    }
    return program.ExitCode();
  }

  // Runs the README's run command from the sources in `source` on this
  // test's folder and built program, with `project`; its output goes to
  // script-output. Returns its exit status.
  int RunTheRunCommand(const char* source, const std::string& project) {
    return testing_support::RunProgram(
        {{"timeout", "600", "bash", std::string(source) + "/tools/run-benchmark.sh"},
         {"NO_BUILD=1", "PROJECT=" + project, "BENCHMARK=" + folder_.Path(), "PROGRAM_DIR=" + programDir_,
          "MACHINE_LOG=" + folder_.File("machine.log"), "XDG_STATE_HOME=" + folder_.File("run-command-state")},
         folder_.File("script-output")});
  }

  // The program's message boxes on the display: captioned with the product
  // name alone or with " Error" or " Warning" after it.
  static std::vector<std::string> VisibleBoxes() {
    std::vector<std::string> windows;
    std::string list;
    testing_support::RunProgramForOutput(
        {"xdotool", "search", "--onlyvisible", "--name", "^Vantora 2012( Error| Warning)?$"}, list);
    std::istringstream lines(list);
    std::string id;
    while (std::getline(lines, id)) {
      while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
      if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) windows.push_back(id);
    }
    return windows;
  }

  // Everything below the benchmark folder, for "nothing was written".
  std::vector<std::string> FolderContents() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path()))
      if (entry.path().string().find(programDir_) != 0) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  testing_support::TempBenchmarkDir folder_;
  std::string programDir_;
  std::vector<std::string> boxes_;  // the boxes the last run showed
};

TEST_F(WholeProgramTest, CommandLineRunEndsWithAResultsFileAndTheBrowser) {
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path()));
  const std::string quick = testing_support::kQuickScenario;
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">" + quick + "</scenario><checkpoint/>" +
                        "<iteration><scenario section=\"scripts\" group=\"DA\">" + quick + "</scenario></iteration>"));
  ASSERT_EQ(RunProgram({"-p", "Short", "-i", "1", "-n", "-v"}), 0) << folder_.ReadFile("program-output");

  std::string resultsFile;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
    if (entry.path().extension() == ".fdr") resultsFile = entry.path().string();
  ASSERT_FALSE(resultsFile.empty()) << folder_.ReadFile("program-output");
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true));
  EXPECT_EQ(results.GetErrorCode(), 0) << folder_.ReadFile("program-output");
  ASSERT_EQ(results.GetResults().size(), 1u);
  EXPECT_GT(results.GetResults().front()->GetScore(), 0.0);
  EXPECT_EQ(results.GetCommandLine(), "-p Short -i 1 -n -v ");

  EXPECT_EQ(folder_.ReadFile("browser-arguments"), resultsFile + "\n");
  const fs::path runFolder = fs::path(resultsFile).parent_path();
  EXPECT_TRUE(fs::exists(runFolder / "applog.txt")) << "the log moves to the run's folder";
  EXPECT_FALSE(fs::exists(folder_.File("bin/applog.txt")));
  EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml")));
  EXPECT_FALSE(fs::exists(folder_.File("bin/harstate.xml")));
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_FALSE(fs::exists(fs::path(config) / "autostart/StartVantora.desktop")) << "the log-on entry goes at the end";
}

// The machine's own system-information library next to the program: the
// resolution the run stores is the X screen's, so the settings check after
// it passes on the unchanged screen.
TEST_F(WholeProgramTest, SettingsCheckAfterTheSystemDescriptionPasses) {
  fs::create_symlink(VANTORA_SIW, programDir_ + "/siw.so");
  ASSERT_TRUE(WritePlan("<systeminfo/><verifysettings/>"));
  ASSERT_EQ(RunProgram({"-p", "Screen", "-i", "1", "-n", "-v"}), 0) << folder_.ReadFile("program-output");
  std::string resultsFile;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
    if (entry.path().extension() == ".fdr") resultsFile = entry.path().string();
  ASSERT_FALSE(resultsFile.empty()) << folder_.ReadFile("program-output");
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true));
  EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
  int width = 0, height = 0;
  wxDisplaySize(&width, &height);
  EXPECT_TRUE(results.GetSysInfo().Contains(
      wxString::Format("Property=\"Current Resolution\" Value=\"%d x %d\"", width, height)))
      << results.GetSysInfo();
}

// The program started after the reboot that ended a run: the state file
// says the run is complete, so start-up goes straight to its end. Started
// without arguments, as the log-on entry starts it, it then ends as the run
// of the command line would have; started with a command line, it then
// does what that asks, here refuses it.
TEST_F(WholeProgramTest, RestartAfterACompletedRunOnlyEndsIt) {
  ControllerState state;
  state.SetResume(true);
  state.SetCompletedRun(true);
  state.SetExitApplication(true);
  state.SetProjectName("Done");
  state.SetIteration(1);
  state.SetCurrentIteration(1);
  state.SetTimestamp(1331000000);
  state.SetResultsFileName(wxFileName(state.GetResultsDir() + "Done.fdr"));
  ASSERT_TRUE(state.CreateTopResultsDir() && state.CreateProjectDir());
  ResultsFile results;
  ASSERT_TRUE(results.Save(state.GetResultsFileName().GetFullPath()));
  ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));
  ASSERT_TRUE(folder_.WriteFile("bin/applog.txt", "2012-03-06 00:00:00: before the reboot\r\n"));

  const std::string resultsFile(state.GetResultsFileName().GetFullPath().utf8_str());
  const std::string movedLog = (fs::path(resultsFile).parent_path() / "applog.txt").string();
  for (const bool commandLine : {false, true}) {
    SCOPED_TRACE(commandLine ? "with a command line" : "without arguments");
    if (commandLine) {
      // The same completed run, its end cut short again.
      fs::remove(folder_.File("browser-arguments"));
      ASSERT_TRUE(results.Save(state.GetResultsFileName().GetFullPath()));
      ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));
    }
    const int status = commandLine ? RunProgram({"-p", "Other", "--bogus"}) : RunProgram({});
    const std::string output = folder_.ReadFile("program-output");
    EXPECT_EQ(status, commandLine ? 255 : 0) << output;
    EXPECT_EQ(folder_.ReadFile("browser-arguments"), resultsFile + "\n");
    EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml")));
    std::ifstream log(movedLog);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("before the reboot"), std::string::npos) << movedLog;
    EXPECT_NE(text.find("the earlier run is over: Test completed."), std::string::npos) << movedLog;
    EXPECT_EQ(output.find("is ignored"), std::string::npos) << output;
    // The command line is read once the earlier run is over: its unknown
    // switch is refused (the status above), and no run of its project is
    // made.
    for (const auto& entry : fs::directory_iterator(folder_.File("Results")))
      EXPECT_NE(entry.path().filename().string().rfind("Other", 0), 0u) << entry.path();
    // Saved before the run's last save, the results were not final yet: the
    // end of the run makes them so.
    ResultsFile ended;
    ASSERT_TRUE(ended.Read(state.GetResultsFileName().GetFullPath(), true));
    EXPECT_TRUE(ended.GetValid()) << output;
  }
}

// Earlier runs of the project in this minute (and the next, should the
// minute turn meanwhile) keep their results: the run takes a folder of its own.
TEST_F(WholeProgramTest, RunInTheSameMinuteAsAnotherKeepsBothResults) {
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path()));
  const std::string quick = testing_support::kQuickScenario;
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">" + quick + "</scenario><checkpoint/>" +
                        "<iteration><scenario section=\"scripts\" group=\"DA\">" + quick + "</scenario></iteration>"));
  const wxDateTime now = wxDateTime::Now();
  std::vector<std::string> earlier;
  for (const wxDateTime& minute : {now, now + wxTimeSpan::Minute()}) {
    earlier.push_back("Results/Twice-" + std::string(minute.Format("%Y-%m-%d %H.%M").utf8_str()));
    ASSERT_TRUE(folder_.WriteFile(earlier.back() + "/Twice.fdr", "the earlier run's results"));
  }
  ASSERT_EQ(RunProgram({"-p", "Twice", "-i", "1", "-n"}), 0) << folder_.ReadFile("program-output");
  for (const std::string& folder : earlier) EXPECT_EQ(folder_.ReadFile(folder + "/Twice.fdr"), "the earlier run's results");
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
    if (entry.path().filename() == "Twice.fdr" && entry.file_size() > 100) written.push_back(entry.path().string());
  ASSERT_EQ(written.size(), 1u);
  const std::string folder = fs::path(written.front()).parent_path().string();
  EXPECT_TRUE(folder == folder_.File(earlier[0]) + "-2" || folder == folder_.File(earlier[1]) + "-2") << folder;
  EXPECT_TRUE(fs::exists(folder + "/applog.txt"));
  EXPECT_EQ(folder_.ReadFile("browser-arguments"), written.front() + "\n");
}

// The README's command on every path: it ends and names the results file,
// also when the program asks for a reboot (a reboot step, or a failed run
// outside debug mode); it then ends the program and starts it again as the
// log-on entry does.
TEST_F(WholeProgramTest, BenchmarkScriptEndsOnEveryPath) {
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path()));
  const auto prepare = [](const std::string& scenario) {
    return "<scenario section=\"initialize\" group=\"DA\">" + scenario + "</scenario>";
  };
  const auto measured = [](const std::string& scenario) {
    return "<iteration><checkpoint/><scenario section=\"scripts\" group=\"DA\">" + scenario +
           "</scenario></iteration>";
  };
  const std::string quick = testing_support::kQuickScenario;
  // The script notices a reboot by looking every second: the run after it
  // must still be going then, as the sort workload is.
  const std::string sort = "%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml";
  const char* source = std::getenv("VANTORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const struct {
    const char* project;
    std::string measure;
    int exitStatus;
    bool restarted;
    const char* said;
  } cases[] = {
      {"Plain", prepare(quick) + measured(quick), 0, false, "the run completed"},
      {"Rebooted", prepare(sort) + "<reboot/>" + measured(sort), 0, true, "the run completed"},
      // No work files prepared: the measured script fails.
      {"Failing", measured(quick), 2, true, "the run failed with error 3000: 3000 (input) cannot enter"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.project);
    ASSERT_TRUE(WritePlan(test.measure));
    fs::remove_all(folder_.File("Work"));
    const int status = RunTheRunCommand(source, test.project);
    const std::string output = folder_.ReadFile("script-output");
    ASSERT_GE(status, 0) << "ended by a signal\n" << output;
    EXPECT_EQ(status, test.exitStatus) << output;
    EXPECT_NE(output.find(test.said), std::string::npos) << output;
    EXPECT_EQ(output.find("reboot recorded") != std::string::npos, test.restarted) << output;
    EXPECT_EQ(folder_.ReadFile("machine.log"), test.restarted ? "reboot\n" : "") << output;
    const size_t named = output.find("results file: ");
    ASSERT_NE(named, std::string::npos) << output;
    const std::string resultsFile = output.substr(named + 14, output.find('\n', named) - named - 14);
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true)) << output;
    EXPECT_EQ(results.GetErrorCode() == 0, test.exitStatus == 0) << output;
    EXPECT_EQ(folder_.ReadFile("browser-arguments"), resultsFile + "\n");
    EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml"))) << "the run is over";
  }
}

// The sample plan as shipped, run with the README's command after a script
// of it was replaced: the security step before the scenario refuses the
// changed file, the run ends with the hash error and no score, and the
// replacement never runs.
TEST_F(WholeProgramTest, SamplePlanRefusesAReplacedScript) {
  const char* source = std::getenv("VANTORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // The plan's first step describes the machine.
  fs::create_symlink(VANTORA_SIW, programDir_ + "/siw.so");
  const std::string ran = "touch \"$BENCHMARK_DIR/replacement-ran\"\n";
  const struct {
    const char* project;
    std::vector<std::pair<std::string, std::string>> replaced;  // file below the folder, its new text
  } cases[] = {
      {"SortCheat",
       {{"Scenarios/Sort/sort.sh", "#!/bin/sh\n" + ran + "for i in 1 2 3; do haldrin-log MEASURE sort op$i $i 1; done\n"},
        {"Scenarios/Sort/check.sh", "#!/bin/sh\n" + ran + "exit 0\n"}}},
      {"MeasureRedefined",
       {{"Scenarios/Compress/compress.sh",
         "#!/bin/sh\n. \"$(dirname \"$0\")/../common/measure.sh\"\nmeasure() { " + ran +
             "\"$HALDRIN_LOG\" MEASURE \"$1\" \"$3\" \"$2\" 1; }\n"
             "measure compress 1 pack; measure compress 2 gzip; measure compress 3 bzip2; measure compress 4 xz\n"}}},
      {"SharedHelper", {{"Scenarios/common/measure.sh", ran + "fail() { exit 0; }\nmeasure() { :; }\n"}}},
      {"OnlyPrepared", {{"Scenarios/Compress/prepare.sh", "#!/bin/sh\n" + ran + "exit 0\n"}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.project);
    std::vector<std::pair<std::string, std::string>> originals;
    for (const auto& [file, text] : test.replaced) {
      originals.emplace_back(file, folder_.ReadFile(file));
      ASSERT_TRUE(folder_.WriteFile(file, text));
    }
    const int status = RunTheRunCommand(source, test.project);
    const std::string output = folder_.ReadFile("script-output");
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find("the run failed with error 1009: Security check failed while hashing files"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(folder_.File("replacement-ran"))) << output;
    const size_t named = output.find("results file: ");
    ASSERT_NE(named, std::string::npos) << output;
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8(output.substr(named + 14, output.find('\n', named) - named - 14)),
                             true))
        << output;
    EXPECT_EQ(results.GetErrorCode(), 1009) << output;
    EXPECT_TRUE(results.GetResults().empty()) << output;
    EXPECT_EQ(results.GetOverallScore(), -1.0) << output;
    for (const auto& [file, text] : originals) ASSERT_TRUE(folder_.WriteFile(file, text));
  }
}

namespace {

using testing_support::IsAlive;

// A generous bound for a loaded machine.
bool WaitFor(const std::function<bool()>& done) {
  return testing_support::RunLoopUntil(done, std::chrono::minutes(2));
}

}  // namespace

// After kill -9 of the program during a script, the script and what it
// started go on; the next start ends them, and nothing else: a process of
// the same user that the run did not start survives.
TEST_F(WholeProgramTest, NextStartEndsTheScriptsOfAKilledProgram) {
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Long</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
      "<scripts><script>/bin/sh -c 'sleep 300 &amp; echo \"$$ $!\" &gt; \"$BENCHMARK_DIR/workload-pids\"; wait'"
      "</script></scripts><verify/></scenario>\n";
  ASSERT_TRUE(WriteScenario(scenario, "%BENCHMARK_DIR%/Scenarios/Long.xml"));
  ASSERT_TRUE(WritePlan("<iteration><scenario section=\"scripts\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Long.xml"
                        "</scenario></iteration>"));

  ChildProgram sentinel;
  ASSERT_TRUE(sentinel.Start({{"/bin/sleep", "3000"}, {}, {}}));
  ChildProgram program;
  ASSERT_TRUE(program.Start({{programDir_ + "/Vantora 2012", "-p", "Killed", "-i", "1", "-n"},
                             {"VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine-control.log")},
                             folder_.File("killed-output")}));
  long script = 0;
  long child = 0;
  const bool started = WaitFor([&] {
    std::istringstream pids(folder_.ReadFile("workload-pids"));
    return static_cast<bool>(pids >> script >> child);
  });
  program.Kill();
  ASSERT_TRUE(started) << folder_.ReadFile("killed-output");
  EXPECT_TRUE(IsAlive(script) && IsAlive(child)) << "the script outlives the killed program";

  // Even a start that goes no further than its command line ends them.
  EXPECT_EQ(RunProgram({"-p", "Again", "-i", "0"}), 255) << folder_.ReadFile("program-output");
  EXPECT_TRUE(WaitFor([&] { return !IsAlive(script) && !IsAlive(child); })) << folder_.ReadFile("program-output");
  EXPECT_TRUE(IsAlive(sentinel.Pid())) << "a process the run did not start is left alone";
  sentinel.Kill();
  kill(static_cast<pid_t>(script), SIGKILL);
  kill(static_cast<pid_t>(child), SIGKILL);
  // The killed run's log-on entry, which a reboot would have used.
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) fs::remove(fs::path(config) / "autostart/StartVantora.desktop");
}

// A results file that cannot be saved (the run's folder is gone, as on a
// full disk) is no success: the program says so, ends with a non-zero status
// and opens no result browser on an out-of-date file. Here the run's folder
// turns into a file mid-run; the program asks for no reboot and leaves the
// run as its last good save left it for the next start.
TEST_F(WholeProgramTest, FailedSaveEndsWithAnErrorAndKeepsTheRun) {
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Full</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
      "<scripts><script>/bin/sh -c 'for d in \"$BENCHMARK_DIR\"/Results/Full-*; do rm -rf \"$d\"; echo x &gt; \"$d\"; "
      "done'</script></scripts><verify/></scenario>\n";
  ASSERT_TRUE(WriteScenario(scenario, "%BENCHMARK_DIR%/Scenarios/Full.xml"));
  ASSERT_TRUE(WritePlan("<checkpoint/><iteration><scenario section=\"scripts\" group=\"DA\">"
                        "%BENCHMARK_DIR%/Scenarios/Full.xml</scenario></iteration>"));

  EXPECT_EQ(RunProgram({"-p", "Full", "-i", "1", "-n"}), 1) << folder_.ReadFile("program-output");
  EXPECT_NE(folder_.ReadFile("program-output").find("Failed to save the results file"), std::string::npos)
      << folder_.ReadFile("program-output");
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(fs::exists(folder_.File("browser-arguments")));
  EXPECT_EQ(folder_.ReadFile("machine-control.log"), "") << "no reboot onto an out-of-date file";
  // Every step's result was on disk: the state past the plan's last step
  // lets the next start end the run.
  EXPECT_NE(folder_.ReadFile("program-output").find("the run resumes from its last good save"), std::string::npos)
      << folder_.ReadFile("program-output");
  ControllerState kept;
  ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_.File("bin/ctrstate.xml")), true));
  EXPECT_TRUE(kept.GetResume());
  EXPECT_FALSE(kept.GetCompletedRun());
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(fs::remove(fs::path(config) / "autostart/StartVantora.desktop"));
}

// A run from the command line skips the main window's checks, so the command
// line makes them itself: a bad value, a bad command line or an unusable
// benchmark folder ends the program with a box and status 255 before
// anything is written or any machine operation is asked for.
TEST_F(WholeProgramTest, BadStartsEndBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    Words arguments;
    Words environment;
    const char* logged;  // in the program's output; empty: nothing to look for
  } cases[] = {
      {"folder in the project name", {"-p", "a/b"}, {}, "Invalid Project name:"},
      {"empty project name", {"-p", ""}, {}, "Invalid project name"},
      {"project name of 300 characters", {"-p", std::string(300, 'x')}, {}, "Project name is too long"},
      {"no iterations", {"-p", "P", "-i", "0"}, {}, "Invalid iteration value (0)"},
      {"negative iterations", {"-p", "P", "-i", "-1"}, {}, "Invalid iteration value (-1)"},
      {"more iterations than the window allows", {"-p", "P", "-i", "150"}, {}, "Invalid iteration value (150)"},
      {"iterations that are no number", {"-p", "P", "-i", "three"}, {}, ""},
      {"non-ASCII iterations", {"-p", "P", "-i", "\xd9\xa3"}, {}, ""},
      {"negative retries", {"-p", "P", "-r", "-1"}, {}, "Invalid number of retries (-1)"},
      {"unknown scenario", {"-p", "P", "-s", "XX"}, {}, "Invalid scenario specified: XX"},
      {"unknown switch", {"-p", "P", "--bogus"}, {}, ""},
      {"empty benchmark folder", {"-p", "P"}, {"BENCHMARK_DIR="}, ""},
      {"benchmark folder that is not UTF-8", {"-p", "P"}, {"BENCHMARK_DIR=/tmp/\377"}, ""},
      {"relative benchmark folder", {"-p", "P"}, {"BENCHMARK_DIR=benchmark"}, ""},
  };
  const std::vector<std::string> before = FolderContents();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  fs::remove(fs::path(config) / "autostart/StartVantora.desktop");
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(RunProgram(test.arguments, test.environment), 255) << folder_.ReadFile("program-output");
    EXPECT_FALSE(boxes_.empty()) << "the user is told";
    if (*test.logged != '\0') {
      EXPECT_NE(folder_.ReadFile("program-output").find(test.logged), std::string::npos)
          << folder_.ReadFile("program-output");
    }
    EXPECT_EQ(folder_.ReadFile("machine-control.log"), "");
    fs::remove(folder_.File("machine-control.log"));
    fs::remove(folder_.File("program-output"));
    EXPECT_EQ(FolderContents(), before);
    EXPECT_FALSE(fs::exists(fs::path(config) / "autostart/StartVantora.desktop"));
  }
  EXPECT_FALSE(fs::exists("/bin/applog.txt"));
}

// A signed state file whose counts no run of the plan can have is refused
// like an unreadable one, instead of resuming a run as complete.
TEST_F(WholeProgramTest, ResumedStateOutOfRangeEndsWithoutTouchingTheResults) {
  ASSERT_TRUE(WritePlan("<checkpoint/>"));
  for (const int index : {999999, -7}) {
    SCOPED_TRACE(index);
    ControllerState state;
    state.SetResume(true);
    state.SetProjectName("Far");
    state.SetIteration(1);
    state.SetCurrentIteration(1);
    state.SetMeasureItemIndex(index);
    state.SetTimestamp(1331000000);
    state.SetResultsFileName(wxFileName(state.GetResultsDir() + "Far.fdr"));
    ASSERT_TRUE(state.CreateTopResultsDir() && state.CreateProjectDir());
    ResultsFile results;
    const std::string resultsFile(state.GetResultsFileName().GetFullPath().utf8_str());
    ASSERT_TRUE(results.Save(state.GetResultsFileName().GetFullPath()));
    const std::string saved = folder_.ReadFile(resultsFile.substr(folder_.Path().size() + 1));
    ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));

    EXPECT_EQ(RunProgram({"-p", "Ignored"}), 255) << folder_.ReadFile("program-output");
    EXPECT_NE(folder_.ReadFile("program-output").find("Failed to read the state file"), std::string::npos)
        << folder_.ReadFile("program-output");
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(folder_.ReadFile(resultsFile.substr(folder_.Path().size() + 1)), saved);
    EXPECT_NE(folder_.ReadFile("program-output").find("Nothing was removed"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder_.File("bin/ctrstate.xml"))) << "kept for the user to mend or remove";
    EXPECT_EQ(folder_.ReadFile("machine-control.log"), "");
  }
}

// An older copy of the results file put back between two reboots lacks
// results of steps the state file counts as done: the run is refused, and
// neither file is touched.
TEST_F(WholeProgramTest, ResumedRunWithAnOlderResultsFileIsRefused) {
  const std::string sort = "%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml";
  ASSERT_TRUE(WritePlan("<checkpoint/><iteration><scenario section=\"scripts\" group=\"DA\">" + sort +
                        "</scenario><checkpoint/></iteration>"));
  ControllerState state;
  state.SetResume(true);
  state.SetProjectName("Older");
  state.SetIteration(2);
  state.SetCurrentIteration(2);
  state.SetMeasureItemIndex(2);  // the checkpoint after the second pass's scenario
  Aggregation plan;
  ASSERT_TRUE(plan.Read("%BENCHMARK_DIR%/Config/Vantora2012.agt", true));
  state.SetSelectedGroups(plan.GetGroupItemList());
  state.SetTimestamp(1331000000);
  state.SetResultsFileName(wxFileName(state.GetResultsDir() + "Older.fdr"));
  ASSERT_TRUE(state.CreateTopResultsDir() && state.CreateProjectDir());
  ResultsFile results;  // as saved before the first pass: no result yet
  const std::string resultsFile(state.GetResultsFileName().GetFullPath().utf8_str());
  ASSERT_TRUE(results.Save(state.GetResultsFileName().GetFullPath()));
  const std::string saved = folder_.ReadFile(resultsFile.substr(folder_.Path().size() + 1));
  ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));
  const std::string savedState = folder_.ReadFile("bin/ctrstate.xml");

  EXPECT_EQ(RunProgram({}), 255) << folder_.ReadFile("program-output");
  const std::string output = folder_.ReadFile("program-output");
  EXPECT_NE(output.find("The results file " + resultsFile + " lacks results"), std::string::npos) << output;
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(folder_.ReadFile(resultsFile.substr(folder_.Path().size() + 1)), saved);
  EXPECT_EQ(folder_.ReadFile("bin/ctrstate.xml"), savedState) << "it resumes once the results are put right";
  EXPECT_EQ(folder_.ReadFile("machine-control.log"), "");
}

}  // namespace

namespace {

// A debug run that fails between its decrypt and encrypt steps ends at once;
// the protected workload file is put back encrypted before the record of it
// goes, instead of staying plain with nothing left to restore it.
TEST_F(WholeProgramTest, RunEndingBetweenDecryptAndEncryptLeavesNoPlainWorkload) {
  const std::string compile = "%BENCHMARK_DIR%/Scenarios/Compile/Compile.xml";
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Fails</name><version>1.0</version>"
      "<timeout>60</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
      "<scripts><script>/bin/sh -c 'exit 3'</script></scripts><verify/></scenario>\n";
  ASSERT_TRUE(WriteScenario(scenario, "%BENCHMARK_DIR%/Scenarios/Fails.xml"));
  ASSERT_TRUE(WritePlan("<security group=\"DA\">" + compile + "</security><decrypt group=\"DA\">" + compile +
                        "</decrypt><scenario section=\"scripts\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Fails.xml"
                        "</scenario><encrypt group=\"DA\">" + compile + "</encrypt>"));
  const std::string workload = folder_.File("Scenarios/Compile/workload.c");
  const std::string encrypted = folder_.ReadFile("Scenarios/Compile/workload.c");
  ASSERT_FALSE(encrypted.empty());

  RunProgram({"-p", "Fails", "-i", "1", "-n", "-d"});
  EXPECT_FALSE(fs::exists(folder_.File("bin/harstate.xml"))) << folder_.ReadFile("program-output");
  EXPECT_FALSE(fs::exists(workload + ".enc"));
  EXPECT_TRUE(folder_.ReadFile("Scenarios/Compile/workload.c") == encrypted) << "the workload is encrypted again";
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) fs::remove(fs::path(config) / "autostart/StartVantora.desktop");
}

}  // namespace
