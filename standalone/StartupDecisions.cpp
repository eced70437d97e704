#include "standalone/StartupDecisions.h"

#include <cstdlib>

#include <wx/filefn.h>
#include <wx/log.h>

#include "common/HarnessState.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/MeasureItem.h"
#include "controller/ResultsFile.h"
#include "standalone/AppConstants.h"
#include "standalone/CommandLine.h"

namespace {

constexpr char kMethod[] = "StandAloneApp::OnInit";

}  // namespace

wxString StartupDecisions::BenchmarkDir() {
  const char* raw = std::getenv("BENCHMARK_DIR");
  if (raw == nullptr || *raw == '\0') return wxString();
  const wxString folder = wxString::FromUTF8(raw);
  if (folder.empty() || !folder.StartsWith("/")) return wxString();
  return folder;
}

StartupDecisions::StartupDecisions(ControllerState& state, Aggregation& plan, ResultsFile& results,
                                   CommandLine& commandLine)
    : state_(state), plan_(plan), results_(results), commandLine_(commandLine) {}

StartupDecisions::Decision StartupDecisions::Fatal(const wxString& message) {
  return Decision{Outcome::kFatal, message};
}

bool StartupDecisions::ReadStateFile(Decision* decision) {
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (!wxFileExists(stateFile)) return true;
  wxLogVerbose("%s: reading state file %s", kMethod, stateFile);
  if (!state_.Read(stateFile, true)) {
    *decision = Fatal(wxString::Format("Failed to read the state file %s", stateFile));
    return false;
  }
  if (!state_.GetResume()) {
    *decision = Fatal("Unexpected reboot occured");
    return false;
  }
  state_.SetResume(false);
  if (!state_.Save(stateFile)) {
    *decision = Fatal(wxString::Format("Failed to save the state file %s", stateFile));
    return false;
  }
  resumed_ = true;
  return true;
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

StartupDecisions::Decision StartupDecisions::Decide(int argc, char** argv) {
  state_.SetRetryMax(5);
  state_.SetRetryWait(120);
  state_.SetIteration(3);

  Decision decision;
  if (!ReadStateFile(&decision)) return decision;
  const wxString harnessFile = ExpandPath(HARNESS_STATE_FILE);
  if (!CleanLeftoverHarnessState(harnessFile)) return Fatal(wxString::Format("Invalid harness state file %s", harnessFile));
  if (!resumed_ && !commandLine_.Parse(&state_, argc, argv)) return Decision{Outcome::kRefused, wxString()};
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
    return Fatal(wxString::Format("Failed to read the aggregation file %s", planFile));
  if (resumed_) {
    if (!StateIsInRange())
      return Fatal(wxString::Format("Failed to read the state file %s", ExpandPath(CONTROLLER_STATE_FILE)));
    wxLogVerbose("%s: reading the results file", kMethod);
    const wxString resultsFile = state_.GetResultsFileName().GetFullPath();
    if (!results_.Read(resultsFile, !state_.GetDebug()))
      return Fatal(wxString::Format("Failed to read the results file %s", resultsFile));
    state_.GetSelectedGroups(plan_.GetGroupItemList());
  } else {
    if (!commandLine_.SelectGroups(plan_, state_.GetDebug())) return Decision{Outcome::kRefused, wxString()};
    state_.SetSelectedGroups(plan_.GetGroupItemList());
  }
  plan_.SetCurrentIteration(state_.GetCurrentIteration());
  plan_.SetIterationCount(state_.GetIteration());
  plan_.SetMeasureItemIndex(state_.GetMeasureItemIndex());

  if (resumed_) return Decision{state_.GetCompletedRun() ? Outcome::kEndOfRun : Outcome::kResume, wxString()};
  if (commandLine_.HasProject()) {
    state_.SetExitApplication(true);
    return Decision{Outcome::kRunCommandLine, wxString()};
  }
  return Decision{Outcome::kShowMainWindow, wxString()};
}
