#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/utils.h>

#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RunLoop.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramCommand;
using Words = std::vector<std::string>;

// `count` euro signs: three bytes each in UTF-8.
std::string Euros(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xe2\x82\xac";
  return text;
}

// The built program in a folder of its own, without the system-information
// library and without a result browser, on a copy of the generated sample
// folder, run where nobody answers a box: nothing on the display is ever
// clicked, so a box that waited would hold the program until the guard's
// time-out (status 124).
class UnattendedRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    programDir_ = folder_.File("program");
    ASSERT_TRUE(testing_support::InstallProgramFolder(
        programDir_, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
    fs::remove(programDir_ + "/Vantora 2012 Result Browser");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    logonEntry_ = fs::path(config) / "autostart/StartVantora.desktop";
    benchmark_ = folder_.Path();
    // The run command keeps its files below the user's own; here a folder
    // beside the test's, whatever the environment the tests run in holds.
    stateHome_ = folder_.Path() + ".state";
  }

  void TearDown() override {
    fs::remove(logonEntry_);
    std::error_code ignored;
    fs::remove_all(stateHome_, ignored);
  }

  bool WritePlan(const std::string& measure) { return testing_support::WriteShortPlan(measure); }

  static bool WriteScenario(const std::string& text, const wxString& file) {
    return testing_support::WriteSignedFile(text, "scenario", std::string(file.utf8_str()));
  }

  // Scenarios/Long.xml: its first pass marks first-done and sleeps past any
  // RUN_TIMEOUT of a test; every later pass measures at once.
  static bool WriteLongScenario() {
    return WriteScenario(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Long</name><version>1.0</version>"
        "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
        "<scripts><script>/bin/sh -c 'if [ -e \"$BENCHMARK_DIR/first-done\" ]; then "
        ". \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; measure long 1 quick true; exit 0; fi; "
        "touch \"$BENCHMARK_DIR/first-done\"; sleep 300'</script></scripts><verify/></scenario>\n",
        "%BENCHMARK_DIR%/Scenarios/Long.xml");
  }

  // A plan that decrypts the protected workload, saves a checkpoint and
  // then runs Scenarios/Long.xml; `workload` gets the workload's encrypted
  // form as shipped.
  void WriteLongPlanAroundTheWorkload(std::string& workload) {
    ASSERT_TRUE(WriteLongScenario());
    const std::string compile = "%BENCHMARK_DIR%/Scenarios/Compile/Compile.xml";
    ASSERT_TRUE(testing_support::WriteShortPlan(
        "<security group=\"DV\">" + compile + "</security><decrypt group=\"DV\">" + compile +
            "</decrypt><checkpoint/><iteration><scenario section=\"scripts\" group=\"DA\">"
            "%BENCHMARK_DIR%/Scenarios/Long.xml</scenario></iteration><encrypt group=\"DV\">" + compile +
            "</encrypt>",
        {"DA", "DV"}));
    workload = folder_.ReadFile("Scenarios/Compile/workload.c");
    ASSERT_FALSE(workload.empty());
  }

  // The README's run command on this folder and program, its output (both
  // streams) in script-output. Its exit status.
  int RunScript(const Words& environment) {
    const char* source = std::getenv("VANTORA_SOURCE_DIR");
    if (source == nullptr) return -1;
    return testing_support::RunProgram(ScriptCommand({"timeout", "600"}, environment));
  }

  // The run command on this folder and program, after `lead`.
  ProgramCommand ScriptCommand(Words lead, const Words& environment) const {
    lead.insert(lead.end(), {"bash", std::string(std::getenv("VANTORA_SOURCE_DIR")) + "/tools/run-benchmark.sh"});
    ProgramCommand command{lead,
                           {"NO_BUILD=1", "BENCHMARK=" + benchmark_, "PROGRAM_DIR=" + programDir_,
                            "MACHINE_LOG=" + folder_.File("machine.log"), "XDG_STATE_HOME=" + stateHome_},
                           folder_.File("script-output")};
    command.environment.insert(command.environment.end(), environment.begin(), environment.end());
    return command;
  }

  std::string ScriptOutput() const { return folder_.ReadFile("script-output"); }

  // The paths the run command printed after "results file: ", "application
  // log: ", "machine operations recorded in: " and "; see ".
  std::vector<std::string> PrintedPaths() const {
    std::vector<std::string> paths;
    std::istringstream lines(ScriptOutput());
    std::string line;
    while (std::getline(lines, line)) {
      for (const std::string lead : {"results file: ", "application log: ", "machine operations recorded in: "})
        if (line.rfind(lead, 0) == 0) paths.push_back(line.substr(lead.size()));
      const size_t see = line.find("; see ");
      if (see != std::string::npos) paths.push_back(line.substr(see + 6));
    }
    return paths;
  }

  // The path on the first line that starts with `lead` ("results file: "
  // by default); empty when there is none.
  std::string ResultsFilePrinted(const std::string& lead = "results file: ") const {
    std::istringstream lines(ScriptOutput());
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind(lead, 0) == 0) return line.substr(lead.size());
    return std::string();
  }

  // Kills the program that the run command started from programDir_, as a
  // power cut would end it. False when none runs.
  bool KillTheProgram() const {
    const fs::path program = programDir_ + "/Vantora 2012";
    bool killed = false;
    std::error_code error;
    for (auto entry = fs::directory_iterator("/proc", error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      const std::string name = entry->path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code gone;
      if (fs::read_symlink(entry->path() / "exe", gone) == program && !gone)
        killed = ::kill(std::stoi(name), SIGKILL) == 0 || killed;
    }
    return killed;
  }

  // The run command's last line.
  std::string LastLine() const {
    std::string output = ScriptOutput();
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output.substr(output.rfind('\n') + 1);
  }

  testing_support::TempBenchmarkDir folder_;
  std::string programDir_;
  fs::path logonEntry_;
  std::string benchmark_;  // the run command's benchmark folder
  std::string stateHome_;  // its XDG_STATE_HOME
};

// A refused command line in unattended mode: the reason and the usage on
// standard error, and the program's refusal status at once.
TEST_F(UnattendedRunTest, RefusedCommandLineEndsAtOnceWithItsMessageOnStandardError) {
  const struct {
    const char* name;
    Words arguments;
    const char* said;
  } cases[] = {
      {"folder in the project name", {"-p", "a/b"}, "Vantora 2012: Invalid Project name:"},
      {"no iterations", {"-p", "P", "-i", "0"}, "Vantora 2012: Invalid iteration value (0)"},
      {"unknown scenario", {"-p", "P", "-s", "XX"}, "Vantora 2012: Invalid scenario specified: XX"},
      // Fewer characters than the limit, but more bytes than file names of
      // that many may have.
      {"project name too long in bytes", {"-p", Euros(40)}, "Vantora 2012: Project name is too long"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ProgramCommand command{{"timeout", "300", programDir_ + "/Vantora 2012"},
                           {"VANTORA_UNATTENDED=1", "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine.log")},
                           folder_.File("program-output")};
    command.arguments.insert(command.arguments.end(), test.arguments.begin(), test.arguments.end());
    const int status = testing_support::RunProgram(command);
    const std::string output = folder_.ReadFile("program-output");
    EXPECT_EQ(status, 255) << output;
    EXPECT_NE(output.find(test.said), std::string::npos) << output;
    EXPECT_NE(output.find("Vantora 2012: Usage: "), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder_.File("Results"))) << "nothing is written";
    EXPECT_FALSE(fs::exists(folder_.File("bin/applog.txt"))) << "nothing is written";
  }
}

// The run command reports the program's message and ends at once with its
// status, whatever the bad input.
TEST_F(UnattendedRunTest, RunCommandEndsAtOnceWithTheStatusOfARefusedCommandLine) {
  const struct {
    const char* setting;
    const char* said;
  } cases[] = {
      {"PROJECT=a/b", "Invalid Project name:"},
      {"PROJECT=x*", "Invalid Project name:"},
      {"PROJECT=why?", "Invalid Project name:"},
      {"ITERATIONS=0", "Invalid iteration value (0)"},
      {"EXTRA_SWITCHES=-w -5", "Invalid retry wait (-5)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.setting);
    const int status = RunScript({test.setting, "RUN_TIMEOUT=300"});
    EXPECT_EQ(status, 255) << ScriptOutput();
    EXPECT_NE(ScriptOutput().find(test.said), std::string::npos) << ScriptOutput();
    EXPECT_NE(ScriptOutput().find("the program ended with status 255"), std::string::npos) << ScriptOutput();
    // A refused command line writes no log: the script points at none.
    EXPECT_NE(ScriptOutput().find("no results file was written\n"), std::string::npos) << ScriptOutput();
    for (const std::string& path : PrintedPaths()) EXPECT_TRUE(fs::exists(path)) << path << "\n" << ScriptOutput();
  }
}

// The run command finds the results file by its exact name: a project name
// may hold what a search pattern would read as one ([1] matches "1", %),
// non-ASCII letters or a leading dot. Every path it prints exists.
TEST_F(UnattendedRunTest, RunCommandFindsTheResultsFileOfAnyProjectNameTheProgramTakes) {
  ASSERT_TRUE(WritePlan("<checkpoint/>"));
  for (const std::string project : {"x[1]", "50%", "Caf\xc3\xa9 \xe6\x97\xa5", ".dot"}) {
    SCOPED_TRACE(project);
    const int status = RunScript({"PROJECT=" + project, "RUN_TIMEOUT=300"});
    const std::string output = ScriptOutput();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("the run completed\n"), std::string::npos) << output;
    const std::string resultsFile = ResultsFilePrinted();
    ASSERT_FALSE(resultsFile.empty()) << output;
    EXPECT_EQ(fs::path(resultsFile).filename().string(), project + ".fdr");
    EXPECT_EQ(fs::path(resultsFile).parent_path().parent_path(), fs::path(folder_.File("Results")));
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true)) << output;
    EXPECT_EQ(results.GetProjectName(), wxString::FromUTF8(project));
    const std::vector<std::string> paths = PrintedPaths();
    EXPECT_EQ(paths.size(), 3u) << output;
    for (const std::string& path : paths) EXPECT_TRUE(fs::exists(path)) << path << "\n" << output;
  }
}

// A run left to resume is taken up instead of the new command line: the
// program says the command line is ignored, and the run command says which
// run resumed and names its results file, not one of the new project.
TEST_F(UnattendedRunTest, RunCommandSaysWhenTheEarlierRunResumedInstead) {
  ASSERT_TRUE(WritePlan("<checkpoint/><reboot/><checkpoint/>"));
  // The first run stops where the machine would reboot, its state file
  // left for the next start; it waits to reconnect until the run command
  // has ended it as the reboot would.
  EXPECT_EQ(RunScript({"PROJECT=First", "MAX_STARTS=1", "RUN_TIMEOUT=300", "VANTORA_RECONNECT_WAIT_MS=600000"}), 2)
      << ScriptOutput();
  ASSERT_TRUE(fs::exists(folder_.File("bin/ctrstate.xml"))) << ScriptOutput();
  EXPECT_EQ(LastLine(), "the run was kept: the next run command resumes it from its last good save") << ScriptOutput();
  EXPECT_EQ(ResultsFilePrinted(), "") << "the results are not final yet\n" << ScriptOutput();
  const std::string firstResults = ResultsFilePrinted("unfinished results file: ");
  ASSERT_FALSE(firstResults.empty()) << ScriptOutput();

  const int status = RunScript({"PROJECT=Second", "RUN_TIMEOUT=300"});
  const std::string output = ScriptOutput();
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("the command line \"-p Second -i 1 -n -v\" is ignored"), std::string::npos) << output;
  EXPECT_NE(output.find("the earlier run resumed instead of this command line\n"), std::string::npos) << output;
  EXPECT_EQ(ResultsFilePrinted(), firstResults) << output;
  EXPECT_NE(output.find("the run completed\n"), std::string::npos) << output;
  for (const std::string& path : PrintedPaths()) EXPECT_TRUE(fs::exists(path)) << path << "\n" << output;
  for (const auto& entry : fs::directory_iterator(folder_.File("Results")))
    EXPECT_NE(entry.path().filename().string().rfind("Second", 0), 0u) << entry.path();
}

// A benchmark folder named by a relative or non-UTF-8 path, or by one that
// holds a control character, is refused with what is wrong with it, with
// 255 and before anything is written, also where the path would lead to a
// folder. The refusal shows the value escaped, on its one line.
TEST_F(UnattendedRunTest, BenchmarkFolderThatIsNoAbsoluteUtf8PathIsRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(fs::create_directories(folder_.File("start/bench/bin")));
  const std::string forged = folder_.File("odd/bench\n2026-12-13 00:00:00: FORGED ERROR");
  const std::string escape = folder_.File("odd/bench\x1b[2J\x7f");
  const std::string tab = folder_.File("odd/tab\there");
  for (const std::string& odd : {forged, escape, tab}) ASSERT_TRUE(fs::create_directories(odd + "/bin"));
  const std::string why = "\", which holds a line break or another control character: it must name the benchmark "
                          "folder without one\n";
  const struct {
    std::string folder;
    std::string said;
  } cases[] = {
      {forged, "Vantora 2012 Error: Environment variable BENCHMARK_DIR is \"" + folder_.File("odd/bench") +
                   "\\n2026-12-13 00:00:00: FORGED ERROR" + why},
      {escape, "Vantora 2012 Error: Environment variable BENCHMARK_DIR is \"" + folder_.File("odd/bench") +
                   "\\x1B[2J\\x7F" + why},
      {tab, "Vantora 2012 Error: Environment variable BENCHMARK_DIR is \"" + folder_.File("odd/tab") + "\\there" +
                why},
      {"bench", "Vantora 2012 Error: Environment variable BENCHMARK_DIR is the relative path \"bench\": it must "
                "name the benchmark folder by its absolute path, starting with /"},
      {"./bench/", "Vantora 2012 Error: Environment variable BENCHMARK_DIR is the relative path \"./bench/\""},
      {folder_.File("start/bench\xff"),
       "Vantora 2012 Error: Environment variable BENCHMARK_DIR is not valid UTF-8: it must name the benchmark "
       "folder in UTF-8"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.folder);
    ProgramCommand command{{"timeout", "300", "env", "-C", folder_.File("start"), programDir_ + "/Vantora 2012",
                            "-p", "P"},
                           {"BENCHMARK_DIR=" + test.folder, "VANTORA_UNATTENDED=1",
                            "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine.log")},
                           folder_.File("program-output")};
    const int status = testing_support::RunProgram(command);
    const std::string output = folder_.ReadFile("program-output");
    EXPECT_EQ(status, 255) << output;
    EXPECT_NE(output.find(test.said), std::string::npos) << output;
    EXPECT_EQ(output.find("please reinstall"), std::string::npos) << output;
    EXPECT_EQ(output.find("\n2026-12-13 00:00:00: FORGED"), std::string::npos) << output;
    EXPECT_EQ(output.find_first_of("\t\r\x1b\x7f"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_empty(folder_.File("start/bench/bin"))) << "nothing is written";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.File("start")), fs::directory_iterator()), 1);
    for (const std::string& odd : {forged, escape, tab}) {
      EXPECT_TRUE(fs::is_empty(odd + "/bin")) << "nothing is written in " << odd;
      EXPECT_EQ(std::distance(fs::directory_iterator(odd), fs::directory_iterator()), 1) << odd;
    }
    EXPECT_FALSE(fs::exists(folder_.File("Results")));
    EXPECT_FALSE(fs::exists(logonEntry_));
  }
}

// A run whose log-on entry cannot be written would go on to its reboot step
// and never resume: it does not start, the program says why and ends with
// a failure, and no state is left for a resume. A program folder with a
// line break is named in the log, never shown raw.
TEST_F(UnattendedRunTest, RunWhoseLogOnEntryCannotBeWrittenDoesNotStart) {
  ASSERT_TRUE(WritePlan("<checkpoint/><reboot/><checkpoint/>"));
  ASSERT_TRUE(folder_.WriteFile("plain-file", "not a folder"));
  const std::string oddProgramDir = folder_.File("odd\n2026-12-13 00:00:00: FORGED ERROR");
  ASSERT_TRUE(testing_support::InstallProgramFolder(
      oddProgramDir, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
  const struct {
    const char* name;
    std::string program;
    Words environment;
    const char* logged;
  } cases[] = {
      {"configuration folder below a file", programDir_ + "/Vantora 2012",
       {"XDG_CONFIG_HOME=" + folder_.File("plain-file/config")}, "XdgAutostart::Set: unable to create "},
      {"line break in the program's folder", oddProgramDir + "/Vantora 2012", {},
       "XdgAutostart::Set: the program's path holds a line break or another control character; no entry is written"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove(folder_.File("bin/applog.txt"));
    ProgramCommand command{{"timeout", "300", test.program, "-p", "P", "-i", "1", "-n"},
                           {"VANTORA_UNATTENDED=1", "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine.log")},
                           folder_.File("program-output")};
    command.environment.insert(command.environment.end(), test.environment.begin(), test.environment.end());
    const int status = testing_support::RunProgram(command);
    const std::string output = folder_.ReadFile("program-output");
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("Vantora 2012 Error: Unable to write the log-on entry that resumes the run after a "
                          "restart: the run does not start\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(test.logged), std::string::npos) << output;
    const std::string log = folder_.ReadFile("bin/applog.txt");
    EXPECT_NE(log.find(test.logged), std::string::npos) << log;
    for (const std::string& text : {output, log})
      EXPECT_EQ(text.find("\n2026-12-13 00:00:00: FORGED"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml"))) << "no run is left to resume";
    EXPECT_FALSE(fs::exists(logonEntry_));
    EXPECT_EQ(folder_.ReadFile("machine.log"), "");
  }
}

// A script's failure text reaches the log, the standard error output and
// the box at the run's end escaped and on one line, whatever it holds:
// escape sequences, a bell, bytes that are no UTF-8, "%", "=" and quotes.
// The run command's own report of the error is left out of the checks.
TEST_F(UnattendedRunTest, ScriptFailureTextStaysOneLineThroughTheEndOfTheRun) {
  ASSERT_TRUE(folder_.WriteFile(
      "Scenarios/Odd/odd.sh",
      ". \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"\n"
      "fail odd \"$(printf 'step\\033[2J')\" "
      "\"$(printf 'said \\033]0;title\\007 bad \\377\\376 100%% %%s a=b \"q\" ')'r' \\\\\"\n"));
  ASSERT_TRUE(WriteScenario(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Odd</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize>"
      "<script>/bin/sh %BENCHMARK_DIR%/Scenarios/Odd/odd.sh</script></initialize><scripts/><verify/></scenario>\n",
      "%BENCHMARK_DIR%/Scenarios/Odd.xml"));
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Odd.xml</scenario>"));
  // The failed run ends at the start after the reboot that follows it,
  // which the run command makes as the log-on entry would.
  const int status = RunScript({"PROJECT=Odd", "RUN_TIMEOUT=300"});
  const std::string output = ScriptOutput();
  EXPECT_EQ(status, 2) << output;
  // The bytes that are no UTF-8 are left to the record reader's decoding:
  // whatever it makes of them, the line goes on around them.
  const std::string said = "The run ended with error 3000: 3000 (step\\x1B[2J) said \\x1B]0;title\\x07 bad ";
  const std::string rest = " 100% %s a=b \"q\" 'r' \\";
  // Whether `text` holds `lead`, `said`, anything, `rest` and `tail` on one line.
  const auto holdsLine = [&](const std::string& text, const std::string& lead, const std::string& tail) {
    for (size_t at = text.find(lead + said); at != std::string::npos; at = text.find(lead + said, at + 1)) {
      const size_t end = text.find('\n', at + lead.size());
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      const size_t restAt = line.find(rest + tail);
      if (restAt != std::string::npos && restAt + rest.size() + tail.size() == line.size()) return true;
    }
    return false;
  };
  const std::string browser = "\\nUnable to launch Result Browser, not installed\n";
  EXPECT_TRUE(holdsLine(output, "\nVantora 2012 Warning: ", browser)) << output;
  EXPECT_TRUE(holdsLine(output, "StandAloneApp::LaunchResultsViewer: ", browser)) << output;
  std::string log;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
    if (entry.path().filename() == "applog.txt") log = folder_.ReadFile(fs::relative(entry.path(), folder_.Path()));
  ASSERT_FALSE(log.empty()) << output;
  EXPECT_TRUE(holdsLine(log, "StandAloneApp::FinishEarlierRunEnd: the earlier run is over: ", "\r\n")) << log;
  for (const std::string& text : {output, log}) {
    EXPECT_EQ(text.find_first_of("\x1b\x07\xff\xfe"), std::string::npos) << text;
  }
}

// The private X server resets when its last client, the program, has gone,
// and signals the run command's xvfb-run then. On a loaded machine that
// signal came while xvfb-run removed its folder, the removal read as failed
// and the run ended with 5 instead of the program's 255. Stand-ins for the
// two tools xvfb-run ends with put one more client, and so the reset,
// inside that removal.
TEST_F(UnattendedRunTest, RunCommandKeepsTheProgramsStatusWhenItsXServerResetsAsItEnds) {
  const std::string tools = folder_.File("tools");
  ASSERT_TRUE(folder_.WriteFile("tools/xauth",
                                "#!/bin/sh\n"
                                "if [ \"$1\" = remove ]; then\n"
                                "  cp \"$XAUTHORITY\" \"$XAUTHORITY.kept\" && echo \"$2\" > \"$XAUTHORITY.display\"\n"
                                "fi\n"
                                "exec /usr/bin/xauth \"$@\"\n"));
  ASSERT_TRUE(folder_.WriteFile("tools/rm",
                                "#!/bin/sh\n"
                                "for word in \"$@\"; do\n"
                                "  [ -f \"$word/Xauthority.display\" ] || continue\n"
                                "  DISPLAY=\"$(cat \"$word/Xauthority.display\")\" XAUTHORITY=\"$word/Xauthority.kept\" "
                                "xdotool getdisplaygeometry >/dev/null 2>&1 && echo reset >> \"$RESET_MARK\"\n"
                                "  sleep 0.5\n"
                                "done\n"
                                "exec /usr/bin/rm \"$@\"\n"));
  for (const char* tool : {"xauth", "rm"})
    fs::permissions(tools + "/" + tool, fs::perms::owner_all, fs::perm_options::replace);
  const char* path = std::getenv("PATH");
  const int status = RunScript({"PROJECT=a/b", "RUN_TIMEOUT=300", "RESET_MARK=" + folder_.File("resets"),
                                "PATH=" + tools + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
  ASSERT_EQ(folder_.ReadFile("resets"), "reset\n") << "no client came while xvfb-run removed its folder\n"
                                                   << ScriptOutput();
  EXPECT_EQ(status, 255) << ScriptOutput();
  EXPECT_NE(ScriptOutput().find("the program ended with status 255"), std::string::npos) << ScriptOutput();
}

// Without the system-information library the description step fails with
// a text naming the library and the loader's reason, in the log, the
// results file and the run command's last line; without a result browser
// its warning is answered at once and the run command still ends.
TEST_F(UnattendedRunTest, MissingSystemInformationLibraryNamesItAndWhy) {
  ASSERT_TRUE(WritePlan("<systeminfo/>"));
  const int status = RunScript({"PROJECT=NoSiw"});
  const std::string output = ScriptOutput();
  const std::string why = "Failed to load the system description library " + programDir_ +
                          "/siw.so: cannot open shared object file: No such file or directory";
  EXPECT_EQ(status, 2) << output;
  const size_t lastLine = output.rfind('\n', output.size() - 2);
  EXPECT_EQ(output.substr(lastLine + 1), "the run failed with error 1: " + why + "\n") << output;
  EXPECT_NE(output.find("Unable to launch Result Browser, not installed"), std::string::npos) << output;

  const std::string resultsFile = ResultsFilePrinted();
  ASSERT_FALSE(resultsFile.empty()) << output;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true)) << output;
  EXPECT_EQ(results.GetErrorCode(), 1);
  EXPECT_EQ(results.GetErrorMessage(), wxString::FromUTF8(why));
  std::ifstream logFile(fs::path(resultsFile).parent_path() / "applog.txt");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("ActionGetSystemDescription::GetSysDesc: " + why), std::string::npos) << log;
}

// A workload script records its error through haldrin-log by its bare name,
// as the README shows: the programs' folder is first on the scripts' PATH,
// also when the run's own PATH does not hold it.
TEST_F(UnattendedRunTest, ScriptsFindTheLoggingCommandByItsName) {
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Records</name><version>1.0</version>"
      "<timeout>60</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
      "<scripts><script>/bin/sh -c 'haldrin-log ERROR compress 3000 \"cannot write\" \"disk full\"; exit 255'"
      "</script></scripts><verify/></scenario>\n";
  ASSERT_TRUE(WriteScenario(scenario, "%BENCHMARK_DIR%/Scenarios/Records.xml"));
  ASSERT_TRUE(WritePlan("<scenario section=\"scripts\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Records.xml</scenario>"));
  const int status = RunScript({"PROJECT=Records", "PATH=/usr/bin:/bin"});
  EXPECT_EQ(status, 2) << ScriptOutput();
  EXPECT_NE(ScriptOutput().find("the run failed with error 3000: 3000 (cannot write) disk full"), std::string::npos)
      << ScriptOutput();
}

// A benchmark folder and a project whose names hold a reference to another
// variable are names: the run reads its plan, writes its results, state
// and log in that folder, under a folder and file of that project name, and
// nothing appears in the folder the reference names.
TEST_F(UnattendedRunTest, FolderAndProjectNamesHoldingReferencesAreTakenAsNames) {
  const std::string bench = folder_.File("bench%HOME%");
  fs::create_directories(bench);
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(bench));
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string elsewhere = folder_.File("bench") + home;
  const wxString saved = wxString::FromUTF8(folder_.Path());
  ASSERT_TRUE(wxSetEnv("BENCHMARK_DIR", wxString::FromUTF8(bench)));
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Names</name><version>1.0</version>"
      "<timeout>60</timeout><miniters>1</miniters><opcount>0</opcount><calibration>1</calibration>"
      "<initialize><script>/bin/true</script></initialize><scripts/><verify/></scenario>\n";
  const bool written =
      WriteScenario(scenario, "%BENCHMARK_DIR%/Scenarios/Names.xml") &&
      WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Names.xml</scenario>");
  ASSERT_TRUE(wxSetEnv("BENCHMARK_DIR", saved));
  ASSERT_TRUE(written);
  ASSERT_TRUE(fs::exists(bench + "/Scenarios/Names.xml"));

  ProgramCommand command{{"timeout", "300", programDir_ + "/Vantora 2012", "-p", "%HOME%", "-i", "1", "-n"},
                         {"BENCHMARK_DIR=" + bench, "VANTORA_UNATTENDED=1",
                          "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine.log")},
                         folder_.File("program-output")};
  const int status = testing_support::RunProgram(command);
  const std::string output = folder_.ReadFile("program-output");
  EXPECT_EQ(status, 0) << output;
  fs::path resultsFile;
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(bench + "/Results", error); !error && entry != fs::end(entry);
       entry.increment(error))
    if (entry->path().filename() == "%HOME%.fdr") resultsFile = entry->path();
  ASSERT_FALSE(resultsFile.empty()) << output;
  EXPECT_EQ(resultsFile.parent_path().filename().string().rfind("%HOME%-", 0), 0u) << resultsFile;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile.string()), true)) << output;
  EXPECT_EQ(results.GetErrorCode(), 0) << output;
  EXPECT_TRUE(fs::exists(resultsFile.parent_path() / "applog.txt")) << output;
  EXPECT_FALSE(fs::exists(elsewhere)) << elsewhere;
}

// RUN_TIMEOUT in the middle of a run, after the decrypt step: the run
// command asks the program alone to end while its display still runs, so
// that the program puts the run back; the command says what happened and
// names a log that exists, and the next run command resumes the run and
// completes it.
TEST_F(UnattendedRunTest, RunTimeoutKeepsTheRunForTheNextRunCommand) {
  std::string workload;
  ASSERT_NO_FATAL_FAILURE(WriteLongPlanAroundTheWorkload(workload));

  const int status = RunScript({"PROJECT=Timed", "RUN_TIMEOUT=12"});
  const std::string output = ScriptOutput();
  EXPECT_EQ(status, 124) << output;
  EXPECT_NE(output.find("the program ended with status 124 after RUN_TIMEOUT"), std::string::npos) << output;
  EXPECT_NE(output.find("the next run command resumes it"), std::string::npos) << output;
  const size_t logLine = output.find("application log: ");
  ASSERT_NE(logLine, std::string::npos) << output;
  const std::string log = output.substr(logLine + 17, output.find('\n', logLine) - logLine - 17);
  EXPECT_TRUE(fs::exists(log)) << log;
  EXPECT_TRUE(fs::exists(folder_.File("first-done"))) << output;
  EXPECT_EQ(folder_.ReadFile("Scenarios/Compile/workload.c"), workload) << "the workload is encrypted again";
  ControllerState kept;
  ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_.File("bin/ctrstate.xml")), true)) << output;
  EXPECT_TRUE(kept.GetResume()) << output;

  const int resumed = RunScript({"PROJECT=Timed"});
  EXPECT_EQ(resumed, 0) << ScriptOutput();
  EXPECT_EQ(ScriptOutput().find("Unexpected reboot occured"), std::string::npos) << ScriptOutput();
  EXPECT_NE(ScriptOutput().find("the run completed"), std::string::npos) << ScriptOutput();
  EXPECT_EQ(folder_.ReadFile("Scenarios/Compile/workload.c"), workload);
}

// Ctrl+C in the terminal the run command was started from reaches the
// script and not the program, which runs in a session of its own: the run
// command ends the program as a shutdown would, so the run is kept, and the
// next run command completes it.
TEST_F(UnattendedRunTest, InterruptedRunCommandKeepsTheRunForTheNextOne) {
  std::string workload;
  ASSERT_NO_FATAL_FAILURE(WriteLongPlanAroundTheWorkload(workload));

  const struct {
    int signal;
    const char* project;
  } cases[] = {{SIGINT, "Interrupted"}, {SIGQUIT, "Quit"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.project);
    fs::remove(folder_.File("first-done"));
    testing_support::ChildProgram script;
    ASSERT_TRUE(script.Start(ScriptCommand({}, {std::string("PROJECT=") + test.project})));
    // The long scenario runs once the workload is decrypted and the run has
    // a state to resume from.
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return fs::exists(folder_.File("first-done")) || script.Ended(); },
                                              std::chrono::seconds(300)))
        << ScriptOutput();
    ASSERT_FALSE(script.Ended()) << ScriptOutput();
    script.Signal(test.signal);
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return script.Ended(); }, std::chrono::seconds(120)));
    const std::string output = ScriptOutput();
    EXPECT_EQ(script.ExitCode(), 128 + test.signal) << output;
    EXPECT_NE(output.find("the run was kept: the next run command resumes it"), std::string::npos) << output;
    EXPECT_EQ(folder_.ReadFile("Scenarios/Compile/workload.c"), workload) << "the workload is encrypted again";
    ControllerState kept;
    ASSERT_TRUE(kept.Read(wxString::FromUTF8(folder_.File("bin/ctrstate.xml")), true)) << output;
    EXPECT_TRUE(kept.GetResume()) << output;

    EXPECT_EQ(RunScript({std::string("PROJECT=") + test.project}), 0) << ScriptOutput();
    EXPECT_NE(ScriptOutput().find("the run completed"), std::string::npos) << ScriptOutput();
    EXPECT_EQ(folder_.ReadFile("Scenarios/Compile/workload.c"), workload);
  }
}

// A run kept at RUN_TIMEOUT that asks for a reboot once resumed: the next
// run command finds the log-on entry that the first one's program wrote,
// starts the program from it as a log-on would, and the run completes.
TEST_F(UnattendedRunTest, RunKeptAtRunTimeoutCompletesThroughItsRebootAtTheNextRunCommand) {
  ASSERT_TRUE(WriteLongScenario());
  // A checkpoint that is a plan's first step saves nothing: a quick step
  // comes first, so that the checkpoint keeps the run.
  ASSERT_TRUE(WriteScenario(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Quick</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
      "<scripts><script>/bin/sh -c '. \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; measure quick 1 quick true'"
      "</script></scripts><verify/></scenario>\n",
      "%BENCHMARK_DIR%/Scenarios/Quick.xml"));
  ASSERT_TRUE(testing_support::WriteShortPlan(
      "<iteration><scenario section=\"scripts\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Quick.xml</scenario>"
      "<checkpoint/><scenario section=\"scripts\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Long.xml</scenario>"
      "</iteration><reboot/><checkpoint/>",
      {"DA"}));
  EXPECT_EQ(RunScript({"PROJECT=Kept", "RUN_TIMEOUT=30"}), 124) << ScriptOutput();
  ASSERT_TRUE(fs::exists(folder_.File("first-done"))) << "the run reached its scenario\n" << ScriptOutput();
  ASSERT_TRUE(fs::exists(folder_.File("bin/ctrstate.xml"))) << ScriptOutput();

  // The resumed program waits to reconnect until the run command has ended
  // it as the reboot would, so only a start from the entry goes on.
  const int status = RunScript({"PROJECT=Other", "RUN_TIMEOUT=300", "VANTORA_RECONNECT_WAIT_MS=600000"});
  const std::string output = ScriptOutput();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("left no log-on entry"), std::string::npos) << output;
  EXPECT_NE(output.find("reboot recorded: starting the program again as the log-on entry does\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("the earlier run resumed instead of this command line\n"), std::string::npos) << output;
  const std::string results = ResultsFilePrinted();
  EXPECT_EQ(fs::path(results).filename(), "Kept.fdr") << output;
  EXPECT_TRUE(fs::exists(results)) << output;
  EXPECT_NE(output.find("\nthe run completed\n"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml"))) << output;
  EXPECT_NE(folder_.ReadFile("machine.log").find("reboot\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_.File(".run-command"))) << "the entry is kept below the user's own files";
}

// A run command that finds a failed run's end still to be finished (here
// the run stopped at the reboot that ends it) has the program finish it and
// names that run's results file and error, though the file is older than
// this command; it does not say the run resumed.
TEST_F(UnattendedRunTest, RunCommandNamesTheResultsFileOfAnEarlierRunWhoseEndItFinished) {
  ASSERT_TRUE(WritePlan("<systeminfo/>"));
  EXPECT_EQ(RunScript({"PROJECT=Failing", "MAX_STARTS=1", "RUN_TIMEOUT=300", "VANTORA_RECONNECT_WAIT_MS=600000"}), 2)
      << ScriptOutput();
  EXPECT_NE(ScriptOutput().find("the program asked for a reboot 1 times; stopping"), std::string::npos)
      << ScriptOutput();
  ASSERT_TRUE(fs::exists(folder_.File("bin/ctrstate.xml"))) << ScriptOutput();
  const std::string written = ResultsFilePrinted();
  ASSERT_FALSE(written.empty()) << ScriptOutput();

  const int status = RunScript({"PROJECT=Failing", "RUN_TIMEOUT=300"});
  const std::string output = ScriptOutput();
  EXPECT_EQ(status, 2) << output;
  EXPECT_EQ(output.find("no results file was written"), std::string::npos) << output;
  EXPECT_EQ(output.find("resumed"), std::string::npos) << output;
  // Named as the run's results file when the program ended with that run,
  // else as the earlier run's before this command line's own run.
  EXPECT_TRUE(ResultsFilePrinted() == written ||
              output.find("the earlier run ended first; its results file: " + written + "\n") != std::string::npos)
      << output;
  EXPECT_NE(output.find("run failed with error 1: Failed to load the system description library"), std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml"))) << output;
  for (const std::string& path : PrintedPaths()) EXPECT_TRUE(fs::exists(path)) << path << "\n" << output;
}

// A full disk mid-run: the program cannot save the run's files, keeps its
// state for the next start and ends with 1. The run command's last line says
// the run was kept and what the next run command does, and it names the
// results file as unfinished; once space is freed the next run command
// resumes the run, says so and completes it.
TEST_F(UnattendedRunTest, RunCommandTellsAFailedSaveAndTheNextOneResumesTheRun) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnMountNamespace();
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  // Only this process and what it starts see the mount; it goes with them.
  benchmark_ = folder_.File("disk");
  fs::create_directories(benchmark_);
  ASSERT_EQ(mount("tmpfs", benchmark_.c_str(), "tmpfs", 0, "size=4m"), 0);
  setenv("BENCHMARK_DIR", benchmark_.c_str(), 1);
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(benchmark_));
  ASSERT_TRUE(testing_support::WriteQuickScenario(benchmark_));
  const std::string quick = testing_support::kQuickScenario;
  const std::string fill = "%BENCHMARK_DIR%/Scenarios/Fill.xml";
  // Fills the disk once, after the first checkpoint saved the run.
  ASSERT_TRUE(WriteScenario(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Fill</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
      "<scripts><script>/bin/sh -c '[ -e \"$BENCHMARK_DIR/filled\" ] || { touch \"$BENCHMARK_DIR/filled\"; "
      "dd if=/dev/zero of=\"$BENCHMARK_DIR/filler\" bs=4096 2&gt;/dev/null; }; "
      ". \"$BENCHMARK_DIR/Scenarios/common/measure.sh\"; measure fill 1 quick true; exit 0'</script></scripts>"
      "<verify/></scenario>\n",
      fill));
  ASSERT_TRUE(testing_support::WriteShortPlan(
      "<scenario section=\"initialize\" group=\"DA\">" + quick + "</scenario><checkpoint/><iteration>"
          "<scenario section=\"scripts\" group=\"DA\">" + quick + "</scenario><scenario section=\"scripts\" "
          "group=\"DV\">" + fill + "</scenario><checkpoint/></iteration>",
      {"DA", "DV"}));

  EXPECT_EQ(RunScript({"PROJECT=Full", "RUN_TIMEOUT=300"}), 2) << ScriptOutput();
  std::string output = ScriptOutput();
  ASSERT_TRUE(fs::exists(benchmark_ + "/filler")) << output;
  EXPECT_NE(output.find("Nothing was removed: the run resumes from its last good save"), std::string::npos) << output;
  EXPECT_NE(output.find("the program ended with status 1\n"), std::string::npos) << output;
  EXPECT_EQ(LastLine(), "the run was kept: the next run command resumes it from its last good save") << output;
  EXPECT_EQ(ResultsFilePrinted(), "") << "the results are not final\n" << output;
  const std::string unfinished = ResultsFilePrinted("unfinished results file: ");
  EXPECT_EQ(fs::path(unfinished).filename(), "Full.fdr") << output;
  for (const std::string& path : PrintedPaths()) EXPECT_TRUE(fs::exists(path)) << path << "\n" << output;
  ControllerState kept;
  ASSERT_TRUE(kept.Read(wxString::FromUTF8(benchmark_ + "/bin/ctrstate.xml"), true)) << output;
  EXPECT_TRUE(kept.GetResume()) << output;

  fs::remove(benchmark_ + "/filler");
  EXPECT_EQ(RunScript({"PROJECT=Other", "RUN_TIMEOUT=300"}), 0) << ScriptOutput();
  output = ScriptOutput();
  EXPECT_NE(output.find("the earlier run resumed instead of this command line\n"), std::string::npos) << output;
  EXPECT_EQ(ResultsFilePrinted(), unfinished) << output;
  EXPECT_EQ(LastLine(), "the run completed") << output;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(unfinished), true)) << output;
  EXPECT_EQ(results.GetErrorCode(), 0) << output;
  EXPECT_TRUE(results.GetValid()) << output;
  umount2(benchmark_.c_str(), MNT_DETACH);
}

// The program ended mid-run between two saves (a power cut, kill -9) leaves
// a state file with no point to resume from: the run command says the run
// was lost. The next run command's program records the run as lost; the
// run command says so, and never that the earlier run resumed.
TEST_F(UnattendedRunTest, RunCommandTellsARunThatWasLostAndNeverThatItResumed) {
  std::string workload;
  ASSERT_NO_FATAL_FAILURE(WriteLongPlanAroundTheWorkload(workload));
  testing_support::ChildProgram script;
  ASSERT_TRUE(script.Start(ScriptCommand({}, {"PROJECT=Lost", "RUN_TIMEOUT=300"})));
  // The long scenario runs once the run saved its first checkpoint.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return fs::exists(folder_.File("first-done")) || script.Ended(); },
                                            std::chrono::seconds(300)))
      << ScriptOutput();
  ASSERT_FALSE(script.Ended()) << ScriptOutput();
  ASSERT_TRUE(KillTheProgram());
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return script.Ended(); }, std::chrono::seconds(120)));
  std::string output = ScriptOutput();
  EXPECT_EQ(script.ExitCode(), 2) << output;
  EXPECT_NE(output.find("the program ended with status 137\n"), std::string::npos) << output;
  EXPECT_EQ(LastLine(),
            "the run was lost: nothing is left to resume it from; the next start of the program records it as lost "
            "in its results file")
      << output;
  const std::string lost = ResultsFilePrinted("unfinished results file: ");
  EXPECT_EQ(fs::path(lost).filename(), "Lost.fdr") << output;
  ControllerState left;
  ASSERT_TRUE(left.Read(wxString::FromUTF8(folder_.File("bin/ctrstate.xml")), true)) << output;
  EXPECT_FALSE(left.GetResume()) << output;

  const int status = RunScript({"PROJECT=Next", "RUN_TIMEOUT=300"});
  output = ScriptOutput();
  EXPECT_EQ(output.find("resumed"), std::string::npos) << output;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(lost), true)) << output;
  EXPECT_TRUE(results.GetValid()) << output;
  EXPECT_NE(results.GetErrorCode(), 0) << output;
  // A run lost between two saves ends the start that records it: the
  // command line waits for the next run command.
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find("the earlier run could not resume, and this command line was not run\n"), std::string::npos)
      << output;
  EXPECT_EQ(ResultsFilePrinted(), lost) << output;
  EXPECT_EQ(LastLine(), "the earlier run was recorded as lost with error " + std::to_string(results.GetErrorCode()) +
                            ": " + std::string(results.GetErrorMessage().utf8_str()))
      << output;
  EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml"))) << output;
}

// The program killed at its run's end once the run's final results and log
// are in place, right before its log-on entry and state go (as a power cut
// then would): the state left keeps only the run's end to finish. The run
// command says the results are complete and the end was kept; the next one
// finishes that end, never says that the earlier run resumed, names that
// run's results file and runs its own command line.
TEST_F(UnattendedRunTest, RunCommandAfterACutInARunsEndNeverSaysTheEarlierRunResumed) {
  ASSERT_TRUE(WritePlan("<checkpoint/>"));
  const std::string real = programDir_;
  programDir_ = folder_.File("killed-at-the-end");
  ASSERT_TRUE(folder_.WriteFile("killed-at-the-end/Vantora 2012",
                                "#!/bin/sh\nexec env LD_PRELOAD=\"" VANTORA_KILL_AT_RENAME_LIBRARY
                                "\" VANTORA_KILL_AT_REMOVE=StartVantora.desktop \"" + real +
                                    "/Vantora 2012\" \"$@\"\n"));
  fs::permissions(programDir_ + "/Vantora 2012", fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(RunScript({"PROJECT=First", "RUN_TIMEOUT=300"}), 2) << ScriptOutput();
  std::string output = ScriptOutput();
  ASSERT_NE(output.find("KillAtRename: killed"), std::string::npos) << output;
  EXPECT_EQ(LastLine(), "the run's results are complete, and its end was kept: the next run command finishes it")
      << output;
  const std::string first = ResultsFilePrinted();
  ASSERT_EQ(fs::path(first).filename(), "First.fdr") << output;

  programDir_ = real;
  const int status = RunScript({"PROJECT=Second", "RUN_TIMEOUT=300"});
  output = ScriptOutput();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("resumed"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml"))) << output;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(first), true)) << output;
  EXPECT_EQ(results.GetErrorCode(), 0) << output;
  // The program finishes the earlier run's end, then makes this command
  // line's run.
  EXPECT_EQ(LastLine(), "the run completed") << output;
  EXPECT_NE(output.find("the earlier run ended first; its results file: " + first + "\n"), std::string::npos)
      << output;
  EXPECT_EQ(fs::path(ResultsFilePrinted()).filename(), "Second.fdr") << output;
}

// RUN_TIMEOUT when the run ended as it was asked to, its log moved from bin/
// into its results folder: the run command names that log and ends with
// 124. A stand-in for the program that ends so on SIGTERM makes the moment
// certain.
TEST_F(UnattendedRunTest, RunTimeoutNamesTheLogOfARunThatEndedAsItWasAsked) {
  programDir_ = folder_.File("stand-in");
  ASSERT_TRUE(folder_.WriteFile("stand-in/Vantora 2012",
                                "#!/bin/sh\n"
                                "folder=\"$BENCHMARK_DIR/Results/Ended-1\"\n"
                                "trap 'mkdir -p \"$folder\" && echo log > \"$folder/applog.txt\" && "
                                "echo \"<data/>\" > \"$folder/Ended.fdr\"; exit 143' TERM\n"
                                "sleep 600 &\n"
                                "wait $!\n"));
  fs::permissions(programDir_ + "/Vantora 2012", fs::perms::owner_all, fs::perm_options::replace);
  const int status = RunScript({"PROJECT=Ended", "RUN_TIMEOUT=15", "END_WAIT=60"});
  const std::string output = ScriptOutput();
  EXPECT_EQ(status, 124) << output;
  EXPECT_EQ(output.find("unbound variable"), std::string::npos) << output;
  EXPECT_NE(output.find("the program ended with status 124 after RUN_TIMEOUT\napplication log: " +
                        folder_.File("Results/Ended-1/applog.txt") + "\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("the run was kept"), std::string::npos) << output;
}

// The run command runs the log-on entry's Exec line as the user who started
// it: it keeps the entry below that user's own files and stops before the
// program starts when someone else could change the folder it lies in.
TEST_F(UnattendedRunTest, RunCommandRefusesAConfigurationFolderOthersCouldChange) {
  const std::string own = stateHome_ + "/vantora-run-command";
  const struct {
    const char* name;
    void (*make)(const std::string& stateHome, const std::string& elsewhere);
    std::string why;
  } cases[] = {
      {"its state folder writable by all",
       [](const std::string& stateHome, const std::string&) {
         fs::create_directory(stateHome);
         fs::permissions(stateHome, fs::perms::all, fs::perm_options::replace);
       },
       "others may write " + stateHome_},
      {"its own folder a link to another folder",
       [](const std::string& stateHome, const std::string& elsewhere) {
         fs::create_directories(stateHome);
         fs::create_directory(elsewhere);
         fs::create_directory_symlink(elsewhere, stateHome + "/vantora-run-command");
       },
       own + " is a link"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove_all(stateHome_);
    fs::remove_all(folder_.File("elsewhere"));
    test.make(stateHome_, folder_.File("elsewhere"));
    const int status = RunScript({"PROJECT=Refused"});
    const std::string output = ScriptOutput();
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(output.rfind("the run command keeps the log-on entry of this benchmark folder's runs in " + own + "/", 0),
              0u)
        << output;
    EXPECT_NE(output.find("which nobody but this user may be able to change, but " + test.why + "\n"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(folder_.File("Results"))) << output;
    EXPECT_FALSE(fs::exists(folder_.File("bin/applog.txt"))) << output;
    EXPECT_FALSE(fs::exists(folder_.File("elsewhere")) && !fs::is_empty(folder_.File("elsewhere"))) << output;
  }
}

// A stand-in for the program whose first start writes a log-on entry that
// would create `mark`, changes it or its folders as $TAMPER says, and asks
// for a reboot; the run command then reads the entry as a log-on would.
// Returns the run command's status.
class UnattendedRunEntryTest : public UnattendedRunTest {
 protected:
  int RunWithEntryChanged(const std::string& tamper) {
    programDir_ = folder_.File("stand-in");
    fs::remove(folder_.File("mark"));
    fs::remove_all(stateHome_);
    if (!folder_.WriteFile("stand-in/Vantora 2012",
                           "#!/bin/sh\n"
                           "entry=\"$XDG_CONFIG_HOME/autostart/StartVantora.desktop\"\n"
                           "mkdir -p \"$XDG_CONFIG_HOME/autostart\"\n"
                           "printf '[Desktop Entry]\\nType=Application\\nExec=/usr/bin/touch \"%s\"\\n' "
                           "\"$MARK\" > \"$entry\"\n"
                           "eval \"$TAMPER\"\n"
                           "echo reboot >> \"${VANTORA_MACHINE_CONTROL#record:}\"\n"
                           "sleep 600 &\n"
                           "wait $!\n"))
      return -1;
    fs::permissions(programDir_ + "/Vantora 2012", fs::perms::owner_all, fs::perm_options::replace);
    return RunScript({"PROJECT=Entry", "RUN_TIMEOUT=300", "MARK=" + folder_.File("mark"), "TAMPER=" + tamper});
  }

  // The configuration folder that the run command keeps for the test's
  // benchmark folder: named by the SHA-256 of its canonical path.
  std::string Config() const {
    std::string key;
    testing_support::RunProgramForOutput({"sh", "-c", "printf %s \"$(realpath \"$0\")\" | sha256sum", folder_.Path()},
                                         key);
    return stateHome_ + "/vantora-run-command/" + key.substr(0, 64) + "/config";
  }

  // Runs each case (how the entry is changed, and the reason the run
  // command gives) and expects the entry refused with that reason and
  // never run.
  void ExpectRefused(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [tamper, why] : cases) {
      SCOPED_TRACE(tamper);
      const int status = RunWithEntryChanged(tamper);
      const std::string output = ScriptOutput();
      EXPECT_EQ(status, 1) << output;
      EXPECT_EQ(output.find("reboot recorded"), std::string::npos) << output;
      EXPECT_NE(output.find("the log-on entry " + Config() +
                            "/autostart/StartVantora.desktop is not run: it must be a file that nobody but this user "
                            "can change, but " + why + "\n"),
                std::string::npos)
          << output;
      EXPECT_FALSE(fs::exists(folder_.File("mark"))) << "the entry ran\n" << output;
    }
  }
};

// The user's own entry runs; an entry that a link leads to, that others may
// write, or that lies in a folder others may write is not run, and neither
// is one in the benchmark folder, where earlier run commands kept theirs,
// even when everyone may write into that folder.
TEST_F(UnattendedRunEntryTest, RunCommandRunsOnlyALogOnEntryNobodyElseCanChange) {
  EXPECT_EQ(RunWithEntryChanged(""), 1) << ScriptOutput();
  EXPECT_NE(ScriptOutput().find("reboot recorded: starting the program again as the log-on entry does\n"),
            std::string::npos)
      << ScriptOutput();
  EXPECT_TRUE(fs::exists(folder_.File("mark"))) << "the user's own entry ran\n" << ScriptOutput();
  const std::string config = Config();
  EXPECT_TRUE(fs::exists(config + "/autostart/StartVantora.desktop"))
      << "kept below the user's own files, one folder for each benchmark folder";

  ExpectRefused({
      {"chmod 666 \"$entry\"", "others may write " + config + "/autostart/StartVantora.desktop"},
      {"chmod 777 \"$XDG_CONFIG_HOME\"", "others may write " + config},
      {"mv \"$entry\" \"$entry.real\" && ln -s \"$entry.real\" \"$entry\"",
       config + "/autostart/StartVantora.desktop is a link"},
      {"mv \"$XDG_CONFIG_HOME/autostart\" \"$XDG_CONFIG_HOME/real\" && ln -s real \"$XDG_CONFIG_HOME/autostart\"",
       config + "/autostart is a link"},
      {"rm \"$entry\" && mkdir \"$entry\"", "it is no file"},
  });

  // Earlier run commands kept the entry in the benchmark folder.
  const std::string planted = "chmod 777 \"$BENCHMARK_DIR\" && mkdir -p \"$BENCHMARK_DIR/.run-command/config/autostart\" "
                              "&& mv \"$entry\" \"$BENCHMARK_DIR/.run-command/config/autostart/\"";
  EXPECT_EQ(RunWithEntryChanged(planted), 1) << ScriptOutput();
  fs::permissions(folder_.Path(), fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_NE(ScriptOutput().find("the program asked for a reboot but left no log-on entry to start it again\n"),
            std::string::npos)
      << ScriptOutput();
  EXPECT_FALSE(fs::exists(folder_.File("mark"))) << ScriptOutput();
}

// An entry or a folder of the entry's that belongs to another user is not
// run, even when nobody else may write it: the other user could.
TEST_F(UnattendedRunEntryTest, RunCommandRunsNoLogOnEntryOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string config = Config();
  ExpectRefused({
      {"chown 65534 \"$entry\"", config + "/autostart/StartVantora.desktop is not this user's"},
      {"chown 65534 \"$XDG_CONFIG_HOME/autostart\"", config + "/autostart is not this user's"},
      {"chown 65534 \"$XDG_CONFIG_HOME\"", config + " is not this user's"},
  });
}

// A start while the program already runs in the session ends with the
// refusal status, as before, and says why on the standard error output. Its
// own benchmark folder's log gets the line too, but never the log of a folder
// the running program works in, whose lines belong to that program's run.
TEST_F(UnattendedRunTest, SecondStartSaysWhyItEnds) {
  const std::string other = folder_.File("other");
  ASSERT_TRUE(fs::create_directories(other));
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(other));
  testing_support::ChildProgram first;
  ASSERT_TRUE(first.Start({{programDir_ + "/Vantora 2012"},
                           {"VANTORA_UNATTENDED=1", "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine.log")},
                           folder_.File("first-output")}));
  // The running program shows its main window once its start is done.
  ASSERT_TRUE(testing_support::RunLoopUntil(
      [&] {
        std::string windows;
        testing_support::RunProgramForOutput(
            {"xdotool", "search", "--onlyvisible", "--name", "^Tovix Vantora 2012 1\\.0\\.2\\.128$"}, windows);
        return !windows.empty() || first.Ended();
      },
      std::chrono::seconds(300)));
  ASSERT_FALSE(first.Ended()) << folder_.ReadFile("first-output");

  const std::string said =
      "Vantora 2012: Vantora 2012 is already running in this session: its window is brought to the front, and this "
      "start ends\n";
  const struct {
    const char* name;
    std::string folder;
    bool logged;
  } cases[] = {
      {"another folder", other, true},
      {"the running program's folder", folder_.Path(), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ProgramCommand command{{"timeout", "300", programDir_ + "/Vantora 2012", "-p", "Second", "-i", "1", "-n"},
                           {"BENCHMARK_DIR=" + test.folder, "VANTORA_UNATTENDED=1",
                            "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine.log")},
                           folder_.File("second-output")};
    EXPECT_EQ(testing_support::RunProgram(command), 255);
    EXPECT_EQ(folder_.ReadFile("second-output"), said);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(test.folder + "/Results", error))
      EXPECT_NE(entry.path().filename().string().rfind("Second", 0), 0u) << "a run started: " << entry.path();
    std::ifstream file(test.folder + "/bin/applog.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("StandAloneApp::ReportSecondStart: Vantora 2012 is already running") != std::string::npos,
              test.logged)
        << log;
  }
  EXPECT_FALSE(first.Ended()) << folder_.ReadFile("first-output");
  first.Signal(SIGTERM);
  EXPECT_TRUE(testing_support::RunLoopUntil([&] { return first.Ended(); }, std::chrono::seconds(60)));
}

}  // namespace
