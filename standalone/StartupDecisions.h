#pragma once

#include <wx/string.h>

class Aggregation;
class CommandLine;
class ControllerState;
class ResultsFile;

// What the benchmark program does when it starts, apart from its windows:
// the required environment, a fresh run or the resumption of one after a
// reboot, the command line against the stored state, the run plan and the
// selected groups. The application object creates the windows and acts on
// the outcome. Main thread only; shows no window itself except the command
// line's message boxes.
class StartupDecisions {
 public:
  enum class Outcome {
    kRefused,         // bad command line or help: the usage is due, then the end
    kFatal,           // the fatal-error path with `message`, then the end
    kShowMainWindow,  // a fresh start without a project on the command line
    kRunCommandLine,  // a fresh start with a project: the run starts at once
    kResume,          // a run resumed after a reboot goes on
    kEndOfRun,        // a run whose results are final: only its end is due, then the start decides again
  };
  struct Decision {
    Outcome outcome = Outcome::kFatal;
    wxString message;
    // A fatal outcome after which the run is over for good: its state files
    // and log-on entry go. Otherwise everything stays, so that the run can
    // resume once what stopped it is mended.
    bool runOver = false;
    // The folder of the run that a fatal outcome ends for good: its log
    // goes there. Empty when there is none.
    wxString runFolder = wxString();
  };

  // The benchmark folder from BENCHMARK_DIR; empty when the variable is
  // unset, empty, not UTF-8 or not an absolute path, all of which would put
  // every file of a run somewhere else.
  static wxString BenchmarkDir();
  // Why BENCHMARK_DIR names no benchmark folder, as the person who set it
  // should read it; empty when it names one.
  static wxString BenchmarkDirProblem();

  StartupDecisions(ControllerState& state, Aggregation& plan, ResultsFile& results, CommandLine& commandLine);

  // Fills the state and the plan for the outcome. `argv` holds UTF-8 texts;
  // a resumed run only warns that it is ignored.
  Decision Decide(int argc, char** argv);
  bool IsResumed() const { return resumed_; }

  // Ends every results file below the results folder that is not final
  // (its run was lost: nothing will finish it) with an error: the one its
  // run recorded, else `reason`. Files that fail their check are left as
  // they are. Removes the work folder when a run was lost. Returns how many
  // runs were lost. Only for a start that resumes no run. A file whose
  // header marks it final is not read further, so the cost of a start does
  // not grow with the runs kept. `newestFolder`, when given, gets the folder
  // of the lost run whose results file was written last (the run whose log
  // the bin folder holds), left as it is when no run was lost.
  static int RecordLostRuns(const wxString& reason, wxString* newestFolder = nullptr);
  // Removes the workload scripts' work folder with all it holds.
  static void RemoveWorkFolder();

 private:
  Decision Fatal(const wxString& message);
  // A fatal outcome that keeps the run's files; the message tells how to
  // go on.
  Decision Kept(const wxString& message) const;
  bool ReadStateFile(Decision* decision);
  // Ends `resultsFile` as a lost run's; true when it was not final.
  static bool RecordLostRun(const wxString& resultsFile, const wxString& reason);
  // Reads the state's results file into `results`; true when it holds a
  // run's final results and passes its check, whatever error it records:
  // the run is over. Its overall score may be missing: a run of some groups
  // only has none.
  bool ReadFinalResults(ResultsFile& results);
  // Saves the resumed run's state, its "resume" cleared.
  bool SaveResumedState(Decision* decision);
  bool StateIsInRange() const;
  // The resumed run's results file, checked against the state; false with
  // the decision set when the run cannot go on from it.
  bool CheckResults(Decision* decision);

  ControllerState& state_;
  Aggregation& plan_;
  ResultsFile& results_;
  CommandLine& commandLine_;
  bool resumed_ = false;
};
