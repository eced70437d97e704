#include "standalone/StartupDecisions.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "common/BenchmarkFolderClaim.h"
#include "common/ErrorTable.h"
#include "common/HarnessState.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/MeasureItem.h"
#include "controller/ResultsFile.h"
#include "controller/RunRecord.h"
#include "platform/DurableFiles.h"
#include "platform/FolderEntries.h"
#include "standalone/AppConstants.h"
#include "standalone/CommandLine.h"
#include "standalone/ProtectedFilesOfPlan.h"

namespace {

constexpr char kMethod[] = "StandAloneApp::OnInit";

}  // namespace

wxString StartupDecisions::BenchmarkDir() { return BenchmarkFolderFromEnvironment(); }

wxString StartupDecisions::BenchmarkDirProblem() { return BenchmarkFolderProblem(); }

StartupDecisions::StartupDecisions(ControllerState& state, Aggregation& plan, ResultsFile& results,
                                   CommandLine& commandLine)
    : state_(state), plan_(plan), results_(results), commandLine_(commandLine) {}

StartupDecisions::Decision StartupDecisions::Fatal(const wxString& message) {
  return Decision{Outcome::kFatal, message};
}

StartupDecisions::Decision StartupDecisions::Kept(const wxString& message) const {
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (!wxFileExists(stateFile)) return Decision{Outcome::kFatal, message};
  return Decision{Outcome::kFatal,
                  message + wxString::Format("\nNothing was removed: the run can resume once this is mended, or "
                                             "remove %s to give it up.",
                                             stateFile)};
}

bool StartupDecisions::ReadStateFile(Decision* decision) {
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (!wxFileExists(stateFile)) return true;
  wxLogVerbose("%s: reading state file %s", kMethod, stateFile);
  if (!state_.Read(stateFile, true)) {
    *decision = Kept(wxString::Format("Failed to read the state file %s", stateFile));
    return false;
  }
  ResultsFile results;
  if (ReadFinalResults(results)) {
    // Ended between the final results save and the final state save (a
    // kill, a full disk), or a results file that records how the run ended
    // (an error, or a run recorded as lost whose state could not be
    // removed): nothing of the run is left to go on with, only its end is
    // due.
    const bool completed = !state_.GetCompletedRun() && state_.GetErrorCode() == 0 && results.GetErrorCode() == 0;
    wxLogWarning(completed ? "%s: results file %s holds the run's final results; the run is completed"
                           : "%s: results file %s holds the run's final results; only the run's end is due",
                 kMethod, state_.GetResultsFileName().GetFullPath());
    state_.SetCompletedRun(true);
    state_.SetResume(false);
    resumed_ = true;
    return true;
  }
  if (!state_.GetResume()) {
    // The program ended between two saves of a run: there is no point the
    // run could go on from.
    *decision = Fatal("Unexpected reboot occured");
    decision->runOver = true;
    decision->runFolder = state_.GetResultsDir();
    // Nothing resumes the run: whatever it left plain goes back before
    // anything of it is removed, whether or not its harness state is usable.
    PutBackEveryProtectedFile(ExpandPath(HARNESS_STATE_FILE), ExpandPath(app::kAggregationFile));
    RecordLostRuns(decision->message);
    return false;
  }
  // Saved without "resume" only once everything else for the run is found
  // in order (SaveResumedState): until then the file on disk still resumes.
  state_.SetResume(false);
  resumed_ = true;
  return true;
}

bool StartupDecisions::ReadFinalResults(ResultsFile& results) {
  const wxString resultsFile = state_.GetResultsFileName().GetFullPath();
  if (state_.GetResultsFileName().GetFullName().empty() || !wxFileExists(resultsFile)) return false;
  return results.Read(resultsFile, !state_.GetDebug()) && RunRecord::IsFinal(results);
}

int StartupDecisions::RecordLostRuns(const wxString& reason, wxString* newestFolder) {
  const wxString top = ExpandPath(app::kResultsFolder);
  std::vector<std::string> runs;
  if (!platform::ListFolderEntries(std::string(top.utf8_str()), runs)) return 0;
  int lost = 0;
  time_t newest = 0;
  for (const std::string& run : runs) {
    const wxString folder = top + "/" + wxString::FromUTF8(run);
    std::vector<std::string> names;
    if (!wxFileName::Exists(folder, wxFILE_EXISTS_DIR | wxFILE_EXISTS_NO_FOLLOW) ||
        !platform::ListFolderEntries(std::string(folder.utf8_str()), names))
      continue;
    for (const std::string& name : names) {
      const wxString resultsFile = folder + "/" + wxString::FromUTF8(name);
      if (!resultsFile.EndsWith(".fdr") || !wxFileName::Exists(resultsFile, wxFILE_EXISTS_REGULAR)) continue;
      if (!RecordLostRun(resultsFile, reason)) continue;
      ++lost;
      // The log in the bin folder is the one of the run that started last,
      // and its results file was written last.
      const time_t written = wxFileName(resultsFile).GetModificationTime().GetTicks();
      if (newestFolder != nullptr && (newestFolder->empty() || written >= newest)) {
        *newestFolder = folder;
        newest = written;
      }
    }
  }
  // A workload script may have copied a protected file there; the run that
  // would have removed it is over.
  if (lost > 0) RemoveWorkFolder();
  return lost;
}

bool StartupDecisions::RecordLostRun(const wxString& resultsFile, const wxString& reason) {
  // A run that ended stays ended: only a file that may be unfinished is
  // read and checked in full, so that start-up does not slow down with every
  // run kept.
  if (RunRecord::IsSavedAsFinal(resultsFile)) return false;
  // One that fails its check is left as it is: signing it now would pass
  // whatever was done to it.
  ResultsFile results;
  if (!results.Read(resultsFile, true) || RunRecord::IsFinal(results)) return false;
  // It would otherwise look like a run still under way without an error.
  // An error the run already recorded is the real reason it ended.
  if (results.GetErrorCode() == 0) {
    results.SetErrorCode(ERROR_CONTROLLER_UNKNOWN);
    results.SetErrorMessage(reason);
  }
  results.SetCompletionDate(wxDateTime::Now());
  results.SetValid(true);
  if (!results.Save(resultsFile)) {
    wxLogError("%s: unable to record the lost run in results file %s", kMethod, resultsFile);
    return true;
  }
  wxLogWarning("%s: results file %s records the run as lost (%d)", kMethod, resultsFile, results.GetErrorCode());
  return true;
}

void StartupDecisions::RemoveWorkFolder() {
  platform::RemoveFolderTree(ExpandPath(app::kWorkFolder), "StartupDecisions::RemoveWorkFolder");
}

bool StartupDecisions::SaveResumedState(Decision* decision) {
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (state_.Save(stateFile)) return true;
  // A full disk: a later start, with space freed, takes the run up.
  *decision = Kept(wxString::Format("Failed to save the state file %s", stateFile));
  return false;
}

// A signed state file still may carry counts that no run of this plan can
// have; resuming from them would skip the rest of the run or report it as
// complete.
bool StartupDecisions::StateIsInRange() const {
  const int32_t iterations = state_.GetIteration();
  const int32_t current = state_.GetCurrentIteration();
  if (iterations < 1 || current < 0 || current > iterations) return false;
  if (state_.GetTotalScripts() < 0 || state_.GetScriptCount() < 0) return false;
  const int32_t index = state_.GetMeasureItemIndex();
  for (const auto& item : plan_.GetMeasureItems())
    if (item->GetIndex() == index) return true;
  return false;
}

bool StartupDecisions::CheckResults(Decision* decision) {
  wxLogVerbose("%s: reading the results file", kMethod);
  const wxString resultsFile = state_.GetResultsFileName().GetFullPath();
  if (!results_.Read(resultsFile, !state_.GetDebug())) {
    *decision = Kept(wxString::Format("Failed to read the results file %s", resultsFile));
    return false;
  }
  // An older copy of the file, put back after the state was saved, would
  // lose the results of the steps in between without a word.
  if (const MeasureItem* missing = RunRecord::FirstMissingResult(plan_, state_, results_)) {
    wxLogError("%s: results file %s holds no result of %s in iteration %d", kMethod, resultsFile,
               missing->GetArgument(), plan_.GetCurrentIteration());
    *decision = Kept(wxString::Format("The results file %s lacks results of steps that the state file %s counts "
                                      "as done",
                                      resultsFile, ExpandPath(CONTROLLER_STATE_FILE)));
    return false;
  }
  // An error that a retried step recorded does not belong to the run going
  // on from an earlier save.
  if (!state_.GetCompletedRun() && state_.GetErrorCode() == 0 && results_.GetErrorCode() != 0 &&
      !RunRecord::IsFinal(results_)) {
    results_.SetErrorCode(0);
    results_.SetErrorMessage(wxString());
  }
  // Killed between its last two saves, the run left a completed state over
  // results without their end: they are made final now.
  if (state_.GetCompletedRun() && !RunRecord::IsFinal(results_)) {
    wxLogWarning("%s: results file %s of the completed run is not final; completing it", kMethod, resultsFile);
    if (state_.GetErrorCode() != 0 && results_.GetErrorCode() == 0) {
      results_.SetErrorCode(state_.GetErrorCode());
      results_.SetErrorMessage(ErrorTable().GetMessage(state_.GetErrorCode()));
    }
    RunRecord::CompleteResults(results_, state_.GetErrorCode(), plan_.GetGroupItemList(), wxDateTime::Now(),
                               kMethod);
    if (!results_.Save(resultsFile)) {
      *decision = Kept(wxString::Format("Failed to save the results file %s", resultsFile));
      return false;
    }
  }
  return true;
}

StartupDecisions::Decision StartupDecisions::Decide(int argc, char** argv) {
  state_.SetRetryMax(5);
  state_.SetRetryWait(120);
  state_.SetIteration(3);

  Decision decision;
  if (!ReadStateFile(&decision)) return decision;
  const wxString harnessFile = ExpandPath(HARNESS_STATE_FILE);
  wxArrayString notPutBack;
  if (!CleanLeftoverHarnessState(harnessFile, &notPutBack)) {
    // A sound record whose files could not all be put back is nothing to
    // restore: the user learns which files they are and why.
    if (!notPutBack.empty()) {
      wxString text = wxString::Format("Not every protected file that the harness state file %s lists could be "
                                       "put back in its encrypted form:",
                                       harnessFile);
      for (const wxString& why : notPutBack) text += "\n" + why;
      return Kept(text + wxString::Format("\nThe harness state file %s was kept: it lists them. Put them right, or "
                                          "remove it to leave them as they are.",
                                          harnessFile));
    }
    // Its record cannot be trusted, but the signed scenarios still say which
    // files are protected and what their encrypted form is.
    RestoreProtectedFilesOfPlan(ExpandPath(app::kAggregationFile));
    Decision kept = Kept(wxString::Format("Invalid harness state file %s", harnessFile));
    if (wxFileExists(harnessFile))
      kept.message += wxString::Format("\nIt was kept: it lists the protected files to put back. Restore it, or "
                                       "remove %s to leave them as they are.",
                                       harnessFile);
    return kept;
  }
  if (!resumed_ && !commandLine_.Parse(&state_, argc, argv)) return Decision{Outcome::kRefused, wxString()};
  if (resumed_ && argc > 1 && !state_.GetCompletedRun()) {
    // The earlier run's settings hold; whoever typed this expects a new run.
    wxString given;
    for (int index = 1; index < argc && argv[index] != nullptr; ++index)
      given += (index > 1 ? " " : "") + wxString::FromUTF8(argv[index]);
    wxLogWarning("%s: the earlier run resumes from the state file %s; the command line \"%s\" is ignored", kMethod,
                 ExpandPath(CONTROLLER_STATE_FILE), given);
  }
  if (!state_.GetDebug()) {
    state_.SetInstrument(false);
    state_.SetNoReboot(false);
    state_.SetNoSysInfo(false);
  }
  if (state_.GetNoReboot()) {
    state_.SetRetryMax(0);
    state_.SetRetryWait(0);
  }
  wxLog::SetVerbose(state_.GetVerbose());

  wxLogVerbose("%s: reading the aggregation file", kMethod);
  const wxString planFile = ExpandPath(app::kAggregationFile);
  if (!plan_.Read(planFile, !state_.GetDebug()))
    return Kept(wxString::Format("Failed to read the aggregation file %s", planFile));
  if (resumed_) {
    if (!StateIsInRange())
      return Kept(wxString::Format("Failed to read the state file %s", ExpandPath(CONTROLLER_STATE_FILE)));
    state_.GetSelectedGroups(plan_.GetGroupItemList());
    if (!CheckResults(&decision)) return decision;
  } else {
    if (!commandLine_.SelectGroups(plan_, state_.GetDebug())) return Decision{Outcome::kRefused, wxString()};
    state_.SetSelectedGroups(plan_.GetGroupItemList());
  }
  plan_.SetCurrentIteration(state_.GetCurrentIteration());
  plan_.SetIterationCount(state_.GetIteration());
  plan_.SetMeasureItemIndex(state_.GetMeasureItemIndex());

  if (resumed_) {
    if (!SaveResumedState(&decision)) return decision;
    return Decision{state_.GetCompletedRun() ? Outcome::kEndOfRun : Outcome::kResume, wxString()};
  }
  if (commandLine_.HasProject()) {
    state_.SetExitApplication(true);
    return Decision{Outcome::kRunCommandLine, wxString()};
  }
  return Decision{Outcome::kShowMainWindow, wxString()};
}
