/*
 * Runs StartupDecisions over a copy of the generated sample tree in a temporary benchmark folder,
 * with no window. Each test writes or breaks the state file and results files a run leaves, builds
 * an argv and checks the Decision: its outcome, its message, what it loaded into the
 * ControllerState and Aggregation, and what stayed on disk. Message boxes are swallowed by a sink
 * and wxMessageOutput by QuietOutput, so fatal and refused starts never block, and logs are
 * captured where a test reads them. The static helpers for lost runs and for BENCHMARK_DIR are
 * tested on their own.
 */
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgout.h>

#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "standalone/CommandLine.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/StartupDecisions.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// Installs itself as the message output for as long as it lives and drops every text, so whatever
// start-up writes there goes nowhere.
class QuietOutput : public wxMessageOutput {
 public:
  // Set returns the output it replaces; the destructor puts it back, so nested instances must end
  // in reverse order, which stack lifetimes give.
  QuietOutput() : previous_(wxMessageOutput::Set(this)) {}
  ~QuietOutput() override { wxMessageOutput::Set(previous_); }
  void Output(const wxString&) override {}

 private:
  wxMessageOutput* previous_;
};

// What start-up decides from the files of the benchmark folder and the
// command line, without any window: a state file left by a run decides
// between a fresh start and resuming that run; the command line counts only
// for a fresh start.
class StartupDecisionsTest : public testing::Test {
 public:
  // A failed copy stops the test before any decision reads a half-built folder.
  void SetUp() override { ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path())); }

  // Saves the state file of a run in progress, with its results file.
  void SaveRunState(bool resume, bool completed, const std::function<void(ControllerState&)>& change = nullptr) {
    ControllerState state;
    state.SetResume(resume);
    state.SetCompletedRun(completed);
    state.SetProjectName("Stored");
    state.SetIteration(2);
    state.SetCurrentIteration(1);
    state.SetMeasureItemIndex(3);
    state.SetTimestamp(1331000000);
    // The results file sits in the results directory the state names; both folders are made before
    // anything is saved into them.
    state.SetResultsFileName(wxFileName(state.GetResultsDir() + "Stored.fdr"));
    ASSERT_TRUE(state.CreateTopResultsDir() && state.CreateProjectDir());
    ResultsFile results;
    ASSERT_TRUE(results.Save(state.GetResultsFileName().GetFullPath()));
    // change runs after the results file is saved but before the state is, so it can alter what
    // the state records or remove the results file the state points to.
    if (change) change(state);
    ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));
  }

  // Decides for a fresh state and plan and `list` after the program name.
  StartupDecisions::Decision Decide(const std::vector<std::string>& list, ControllerState& state, Aggregation& plan) {
    std::vector<std::string> texts{"Vantora 2012"};
    texts.insert(texts.end(), list.begin(), list.end());
    std::vector<char*> argv;
    // Each char* points into a string of texts, which lives until Decide returns; the trailing
    // nullptr ends argv the usual way, and argc counts texts only, not that null.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    ResultsFile results;
    CommandLine commandLine;
    // A fresh ResultsFile and CommandLine each call, so nothing parsed in one case reaches the
    // next.
    StartupDecisions decisions(state, plan, results, commandLine);
    return decisions.Decide(static_cast<int>(texts.size()), argv.data());
  }

  testing_support::TempBenchmarkDir folder_;
};

using Outcome = StartupDecisions::Outcome;

TEST_F(StartupDecisionsTest, StateFileDecidesBetweenFreshAndResumed) {
  const std::string stateFile = folder_.File("bin/ctrstate.xml");
  const wxString statePath = wxString::FromUTF8(stateFile);
  const struct {
    const char* name;
    std::function<void(StartupDecisionsTest&)> prepare;
    std::vector<std::string> arguments;
    Outcome outcome;
    wxString message;
  } cases[] = {
      {"no state file, no project", [](StartupDecisionsTest&) {}, {}, Outcome::kShowMainWindow, ""},
      {"no state file, a project", [](StartupDecisionsTest&) {}, {"-p", "Fresh"}, Outcome::kRunCommandLine, ""},
      {"no state file, a bad value", [](StartupDecisionsTest&) {}, {"-p", "Fresh", "-i", "0"}, Outcome::kRefused, ""},
      {"unreadable state file",
       [](StartupDecisionsTest& t) { t.folder_.WriteFile("bin/ctrstate.xml", "not a state file"); },
       {}, Outcome::kFatal, "Failed to read the state file " + statePath},
      {"truncated state file",
       [](StartupDecisionsTest& t) {
         // A state saved as resumable, then cut to half its bytes, no longer parses.
         t.SaveRunState(true, false);
         const std::string text = t.folder_.ReadFile("bin/ctrstate.xml");
         t.folder_.WriteFile("bin/ctrstate.xml", text.substr(0, text.size() / 2));
       },
       {}, Outcome::kFatal, "Failed to read the state file " + statePath},
      {"unsigned state file",
       [](StartupDecisionsTest& t) {
         t.SaveRunState(true, false);
         std::string text = t.folder_.ReadFile("bin/ctrstate.xml");
         const size_t start = text.find("<signature>");
         ASSERT_NE(start, std::string::npos);
         // 12 is the length of </signature>, so the erase runs from the opening tag through the
         // closing one and the rest stays well formed.
         text.erase(start, text.find("</signature>") + 12 - start);
         t.folder_.WriteFile("bin/ctrstate.xml", text);
       },
       {}, Outcome::kFatal, "Failed to read the state file " + statePath},
      {"no reboot was expected",
       [](StartupDecisionsTest& t) { t.SaveRunState(false, false); }, {},
       Outcome::kFatal, "Unexpected reboot occured"},
      {"a step the plan does not have",
       [](StartupDecisionsTest& t) { t.SaveRunState(true, true, [](ControllerState& s) { s.SetMeasureItemIndex(999999); }); },
       {}, Outcome::kFatal, "Failed to read the state file " + statePath},
      {"a negative step",
       [](StartupDecisionsTest& t) { t.SaveRunState(true, false, [](ControllerState& s) { s.SetMeasureItemIndex(-7); }); },
       {}, Outcome::kFatal, "Failed to read the state file " + statePath},
      {"an iteration past the last",
       [](StartupDecisionsTest& t) { t.SaveRunState(true, false, [](ControllerState& s) { s.SetCurrentIteration(3); }); },
       {}, Outcome::kFatal, "Failed to read the state file " + statePath},
      {"the results file is gone",
       [](StartupDecisionsTest& t) {
         // Removed after the results file was saved but before the state was, so the state points
         // at a file that is gone.
         t.SaveRunState(true, false, [](ControllerState& s) { wxRemoveFile(s.GetResultsFileName().GetFullPath()); });
       },
       {}, Outcome::kFatal, "Failed to read the results file "},
      {"a run to resume; the command line does not count",
       [](StartupDecisionsTest& t) { t.SaveRunState(true, false); },
       {"--bogus", "-p", "Other"}, Outcome::kResume, ""},
      {"a run whose end is due",
       [](StartupDecisionsTest& t) { t.SaveRunState(true, true); },
       {"-i", "0"}, Outcome::kEndOfRun, ""},
      // Killed between its final results save and its final state save; a
      // run of some groups only has no overall score.
      {"final results without an error or an overall score",
       [](StartupDecisionsTest& t) {
         // Saved with resume false, so no reboot was expected, yet the results written over it are
         // final: valid and dated, with the error code left at its default.
         t.SaveRunState(false, false, [](ControllerState& s) {
           ResultsFile results;
           results.SetValid(true);
           results.SetCompletionDate(wxDateTime::Now());
           // -1 is what a file with no overall score reports; this case shows a missing score
           // alone does not make a final file count as unfinished.
           ASSERT_EQ(results.GetOverallScore(), -1.0);
           ASSERT_TRUE(results.Save(s.GetResultsFileName().GetFullPath()));
         });
       },
       {}, Outcome::kEndOfRun, ""},
  };
  // Both sinks cover the whole loop, so no refusal or fatal case waits on a box or prints.
  QuietOutput output;
  app::ScopedMessageBoxSink boxes([](const wxString&, const wxString&, long) {});
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Every case starts without a state file; the first three cases need none to exist.
    wxRemoveFile(statePath);
    test.prepare(*this);
    ControllerState state;
    Aggregation plan;
    const StartupDecisions::Decision decision = Decide(test.arguments, state, plan);
    EXPECT_EQ(decision.outcome, test.outcome);
    // An empty expected message accepts any message, since every string starts with the empty one.
    EXPECT_TRUE(decision.message.StartsWith(test.message)) << decision.message;
    // Resume and end of run both load the stored run as SaveRunState wrote it: project Stored,
    // current iteration 1, step 3.
    if (test.outcome == Outcome::kResume || test.outcome == Outcome::kEndOfRun) {
      EXPECT_EQ(state.GetProjectName(), "Stored");
      EXPECT_EQ(plan.GetCurrentIteration(), 1);
      ASSERT_NE(plan.GetCurrentItem(), nullptr);
      EXPECT_EQ(plan.GetCurrentItem()->GetIndex(), 3);
      ControllerState onDisk;
      ASSERT_TRUE(onDisk.Read(CONTROLLER_STATE_FILE, true));
      EXPECT_FALSE(onDisk.GetResume()) << "cleared at once, so a second restart is unexpected";
    }
    // A fresh start from the command line takes the project from -p and sets the flag to exit the
    // application after the run.
    if (test.outcome == Outcome::kRunCommandLine) {
      EXPECT_EQ(state.GetProjectName(), "Fresh");
      EXPECT_TRUE(state.GetExitApplication());
    }
  }
}

// A command line given while a run resumes is not taken up; the person who
// gave it reads why in the log instead of wondering where the new run went.
TEST_F(StartupDecisionsTest, AResumedRunSaysTheCommandLineIsIgnored) {
  QuietOutput output;
  app::ScopedMessageBoxSink boxes([](const wxString&, const wxString&, long) {});
  const wxString ignored = "StandAloneApp::OnInit: the earlier run resumes from the state file " +
                           wxString::FromUTF8(folder_.File("bin/ctrstate.xml")) +
                           "; the command line \"-p New -i 2\" is ignored";
  // A resumable run meets a different command line: the run resumes as Stored, and the log quotes
  // the ignored arguments as given.
  SaveRunState(true, false);
  {
    testing_support::CapturingLog log;
    ControllerState state;
    Aggregation plan;
    EXPECT_EQ(Decide({"-p", "New", "-i", "2"}, state, plan).outcome, Outcome::kResume);
    EXPECT_EQ(state.GetProjectName(), "Stored");
    EXPECT_TRUE(log.Contains(ignored)) << log.Dump();
  }
  // Saved again because the first decision cleared resume on disk; without that this start would
  // read as an unexpected reboot.
  SaveRunState(true, false);
  testing_support::CapturingLog log;
  ControllerState state;
  Aggregation plan;
  EXPECT_EQ(Decide({}, state, plan).outcome, Outcome::kResume);
  EXPECT_FALSE(log.Contains("is ignored")) << "a restart from the log-on entry gives no command line\n" << log.Dump();
}

// What a start that cannot go on with a run leaves: only a run that is over
// (no restart was expected) gives up its files, and every results file ends
// up telling how its run ended.
TEST_F(StartupDecisionsTest, RunThatCannotGoOnIsKeptUnlessItIsOver) {
  const wxString statePath = wxString::FromUTF8(folder_.File("bin/ctrstate.xml"));
  const struct {
    const char* name;
    bool resume;
    bool completed;
    bool breakState;
    Outcome outcome;
    bool runOver;
    const char* said;      // in the message
    int resultsError;      // the results file's error code afterwards
    bool resultsFinal;     // whether it is final afterwards
  } cases[] = {
      {"restart expected, state fails its check", true, false, true, Outcome::kFatal, false, "Nothing was removed",
       0, false},
      {"no restart expected", false, false, false, Outcome::kFatal, true, "Unexpected reboot occured", 2000, true},
      {"completed over results that are not final", true, true, false, Outcome::kEndOfRun, false, "", 0, true},
      {"a run to resume", true, false, false, Outcome::kResume, false, "", 0, false},
  };
  QuietOutput output;
  app::ScopedMessageBoxSink boxes([](const wxString&, const wxString&, long) {});
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    wxRemoveFile(statePath);
    wxString resultsFile;
    SaveRunState(test.resume, test.completed,
                 [&resultsFile](ControllerState& s) { resultsFile = s.GetResultsFileName().GetFullPath(); });
    if (test.breakState) {
      const std::string text = folder_.ReadFile("bin/ctrstate.xml");
      // Cutting the last 40 bytes breaks the state's XML so it fails its check, which keeps the
      // run's files.
      folder_.WriteFile("bin/ctrstate.xml", text.substr(0, text.size() - 40));
    }
    ControllerState state;
    Aggregation plan;
    const StartupDecisions::Decision decision = Decide({}, state, plan);
    EXPECT_EQ(decision.outcome, test.outcome);
    // runOver is true only where no restart was expected, the one case whose files the application
    // may give up.
    EXPECT_EQ(decision.runOver, test.runOver);
    EXPECT_TRUE(decision.message.Contains(test.said)) << decision.message;
    ResultsFile results;
    // Read back in every case: the unexpected reboot leaves it final with error 2000, the
    // end-of-run case final with no error, and the other two as saved.
    ASSERT_TRUE(results.Read(resultsFile, true));
    EXPECT_EQ(results.GetErrorCode(), test.resultsError);
    EXPECT_EQ(results.GetValid(), test.resultsFinal);
    EXPECT_TRUE(wxFileExists(statePath)) << "the application, not the decision, removes files";
  }
}

// Results files that no run will finish any more (their program is gone and
// no state resumes them) end as lost runs: with the error their run recorded,
// else error 2000 with the reason. Final ones and ones that fail their check
// stay byte for byte; the work folder, which may hold copies of protected
// files, goes. A final file is told by its header alone and not read
// further; text outside the signed data that reads like a final header in
// bytes (a comment, a processing instruction) does not make an unfinished
// run pass for one.
TEST_F(StartupDecisionsTest, LostRunsEndWithTheirErrorAndTheWorkFolderGoes) {
  const struct {
    const char* folder;
    int recordedError;  // what the run saved
    bool final;
    bool tampered;
    const char* beforeData;  // put before "/results/data" after the save
    bool damagedAfterHeader;  // its end, far past the header, is not well formed
    int errorAfter;          // what the file says afterwards
    const char* messageAfter;
    bool changed;
  } cases[] = {
      {"Lost-2026-01-01 10.00", 0, false, false, "", false, 2000, "it was lost", true},
      {"Failed-2026-01-01 10.01", 1003, false, false, "", false, 1003, "the hash check failed", true},
      {"Done-2026-01-01 10.02", 0, true, false, "", false, 0, "", false},
      {"Tampered-2026-01-01 10.03", 0, false, true, "", false, -1, "", false},
      {"Commented-2026-01-01 10.04", 0, false, false, "<!-- <data><valid>true</valid></data> -->", false, 2000,
       "it was lost", true},
      {"Instructed-2026-01-01 10.05", 0, false, false, "<?note <data><valid>true</valid></data>?>", false, 2000,
       "it was lost", true},
      {"Damaged-2026-01-01 10.06", 0, true, false, "", true, 0, "", false},
  };
  std::vector<std::string> before;
  for (const auto& test : cases) {
    const std::string file = std::string("Results/") + test.folder + "/run.fdr";
    ResultsFile results;
    results.SetErrorCode(test.recordedError);
    if (test.recordedError != 0) results.SetErrorMessage("the hash check failed");
    results.SetValid(test.final);
    // 8192 characters push the file's end far past its header, so breaking the end below leaves
    // the header readable.
    if (test.damagedAfterHeader) results.SetCommandLine(wxString('x', 8192));
    ASSERT_TRUE(folder_.WriteFile(file, ""));
    ASSERT_TRUE(results.Save(wxString::FromUTF8(folder_.File(file))));
    std::string text = folder_.ReadFile(file);
    if (test.tampered) {
      // Changes error code 0 to 7 after the save, so the file no longer matches what was signed;
      // 24 is the length of the element replaced.
      const size_t code = text.find("<errorcode>0</errorcode>");
      ASSERT_NE(code, std::string::npos) << text;
      text.replace(code, 24, "<errorcode>7</errorcode>");
    }
    const size_t data = text.find("<data>");
    ASSERT_NE(data, std::string::npos) << text;
    // Inserted just before the first <data> tag; empty in most cases.
    text.insert(data, test.beforeData);
    // 10 is the length of </results>; renaming the closing root tag leaves the file not well
    // formed far from its header.
    if (test.damagedAfterHeader) text.replace(text.rfind("</results>"), 10, "</broken>");
    ASSERT_TRUE(folder_.WriteFile(file, text));
    // The exact bytes are kept so files that must stay unchanged can be compared byte for byte.
    before.push_back(text);
  }
  // A file in the work folder, so its removal can be checked at the end.
  ASSERT_TRUE(folder_.WriteFile("Work/Compile/workload.c", "int main(void) { return 0; }\n"));

  testing_support::CapturingLog log;
  // 4 counts the files turned into lost runs: Lost, Failed, Commented and Instructed; the final,
  // tampered and damaged ones are left as they were.
  EXPECT_EQ(StartupDecisions::RecordLostRuns("The run ended before it saved a state to resume from: it was lost."), 4);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& test = cases[i];
    SCOPED_TRACE(test.folder);
    const std::string file = std::string("Results/") + test.folder + "/run.fdr";
    if (test.final) {
      EXPECT_FALSE(log.Contains(test.folder)) << "read past its header\n" << log.Dump();
    }
    if (!test.changed) {
      EXPECT_EQ(folder_.ReadFile(file), before[i]);
      continue;
    }
    ResultsFile results;
    // Every changed file ends final, either with the error its run recorded (1003 and its message)
    // or with 2000 and the reason passed in.
    ASSERT_TRUE(results.Read(wxString::FromUTF8(folder_.File(file)), true));
    EXPECT_TRUE(results.GetValid());
    EXPECT_EQ(results.GetErrorCode(), test.errorAfter);
    EXPECT_TRUE(results.GetErrorMessage().Contains(test.messageAfter)) << results.GetErrorMessage();
  }
  EXPECT_FALSE(wxDirExists(wxString::FromUTF8(folder_.File("Work"))));
}

TEST_F(StartupDecisionsTest, SwitchesOfDebugModeAreClearedOutsideIt) {
  QuietOutput output;
  const struct {
    std::vector<std::string> arguments;
    bool debug, noreboot, instrument;
    int retryMax, retryWait;
  } cases[] = {
      {{}, false, false, false, 5, 120},
      {{"-n", "-m", "-f"}, false, false, false, 0, 0},
      {{"-d", "-n", "-r", "3", "-w", "9"}, true, true, false, 0, 0},
      {{"-d", "-m", "-r", "3", "-w", "9"}, true, false, true, 3, 9},
  };
  // From the table: without -d, the switches -n, -m and -f leave no-reboot and instrument off and
  // zero the retry count and wait, which are 5 and 120 with no switch at all; with -d, -m keeps -r
  // 3 and -w 9, while -n turns no-reboot on and zeroes them.
  for (const auto& test : cases) {
    ControllerState state;
    Aggregation plan;
    // None of these give a project, so each start shows the main window; the switches show only in
    // the state.
    EXPECT_EQ(Decide(test.arguments, state, plan).outcome, Outcome::kShowMainWindow);
    EXPECT_EQ(state.GetDebug(), test.debug);
    EXPECT_EQ(state.GetNoReboot(), test.noreboot);
    EXPECT_EQ(state.GetInstrument(), test.instrument);
    EXPECT_EQ(state.GetRetryMax(), test.retryMax);
    EXPECT_EQ(state.GetRetryWait(), test.retryWait);
    // The iteration count stays 3 in every case, since no switch here sets it.
    EXPECT_EQ(state.GetIteration(), 3);
  }
}

// Each refusal says what is wrong with the folder: only an unset one calls
// for a new installation.
TEST(StartupBenchmarkDirTest, OnlyAnAbsoluteUtf8FolderWithoutControlCharactersCounts) {
  testing_support::TempBenchmarkDir folder;
  // Values holding %, quotes, spaces, a backslash or $ are accepted; only an unset or empty value,
  // a relative path, bad UTF-8 and control characters are refused, and a control character is
  // shown escaped in the message.
  const struct {
    const char* value;  // nullptr: unset
    const char* problem;  // empty: accepted
  } cases[] = {
      {nullptr, "Environment variable BENCHMARK_DIR not defined, please reinstall benchmark"},
      {"", "Environment variable BENCHMARK_DIR not defined, please reinstall benchmark"},
      {"relative/folder",
       "Environment variable BENCHMARK_DIR is the relative path \"relative/folder\": it must name the benchmark "
       "folder by its absolute path, starting with /"},
      {".", "Environment variable BENCHMARK_DIR is the relative path \".\""},
      {"~/bench", "Environment variable BENCHMARK_DIR is the relative path \"~/bench\""},
      {"/data/\xff\xfe",
       "Environment variable BENCHMARK_DIR is not valid UTF-8: it must name the benchmark folder in UTF-8"},
      {"rel\xff", "Environment variable BENCHMARK_DIR is not valid UTF-8"},
      {"/data/bench\n2026-12-13 00:00:00: FORGED",
       "Environment variable BENCHMARK_DIR is \"/data/bench\\n2026-12-13 00:00:00: FORGED\", which holds a line break "
       "or another control character: it must name the benchmark folder without one"},
      {"/data/\r", "Environment variable BENCHMARK_DIR is \"/data/\\r\", which holds a line break"},
      {"/data/\x1b[2J", "Environment variable BENCHMARK_DIR is \"/data/\\x1B[2J\", which holds a line break"},
      {"/data/\x7f", "Environment variable BENCHMARK_DIR is \"/data/\\x7F\""},
      {"/data/\xc2\x85", "Environment variable BENCHMARK_DIR is \"/data/\\x85\""},
      {"/data/\xe2\x80\xa8", "Environment variable BENCHMARK_DIR is \"/data/\\u2028\""},
      {"rel\tative", "Environment variable BENCHMARK_DIR is \"rel\\tative\", which holds a line break"},
      {"/data/100% a=b 'q' \\", ""},
      {"/data/bench", ""},
      {"/data/caf\xc3\xa9 \"q\" $x", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.value ? test.value : "(unset)");
    // nullptr unsets the variable, which differs from setting it empty, though both get the same
    // message.
    if (test.value == nullptr)
      unsetenv("BENCHMARK_DIR");
    else
      setenv("BENCHMARK_DIR", test.value, 1);
    const wxString folderName = StartupDecisions::BenchmarkDir();
    const wxString problem = StartupDecisions::BenchmarkDirProblem();
    // The folder comes back empty exactly when a problem is reported, and an accepted value comes
    // back unchanged, read as UTF-8.
    EXPECT_EQ(folderName.empty(), *test.problem != '\0');
    EXPECT_TRUE(problem.StartsWith(test.problem)) << problem;
    EXPECT_EQ(problem.empty(), *test.problem == '\0') << problem;
    if (*test.problem == '\0') {
      EXPECT_EQ(folderName, wxString::FromUTF8(test.value));
    }
  }
  // The variable is left set to this test's folder rather than the last value of the table.
  setenv("BENCHMARK_DIR", folder.Path().c_str(), 1);
}

}  // namespace
