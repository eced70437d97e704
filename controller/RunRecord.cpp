#include "controller/RunRecord.h"

#include <algorithm>

#include <wx/log.h>

#include "common/SystemNamespace.h"
#include "common/XmlLeadingElement.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/MeasureItem.h"
#include "controller/ResultItem.h"

bool RunRecord::CompleteResults(ResultsFile& results, int32_t errorCode, const GroupItemList& groups,
                                const wxDateTime& now, const char* caller) {
  results.SetCompletionDate(now);
  results.SetValid(true);
  if (errorCode != 0) return true;
  bool scored = true;
  if (!results.GenerateScenarioScores(groups)) {
    wxLogWarning("%s: failed to generate scenario scores", caller);
    scored = false;
  }
  if (!results.GenerateOverallScore(groups)) {
    wxLogWarning("%s: failed to generate overall score", caller);
    scored = false;
  }
  return scored;
}

bool RunRecord::IsSavedAsFinal(const wxString& path) {
  // The header before the flag is a few short fields; a file whose flag
  // lies further on is read in full instead.
  constexpr size_t kHeaderBytes = 64 * 1024;
  // The element that ResultsFile::Parse reads the flag from, in the
  // namespace the system writes as the default one.
  static const XmlLeadingElement kValidFlag({"results", "data", "valid"}, kSystemNamespaceUri);
  wxString text;
  return kValidFlag.Read(path, kHeaderBytes, text) && text == "true";
}

bool RunRecord::IsRecorded(const MeasureItem& step, int32_t iteration, bool conditioningRun) {
  if (step.GetStepName() != "scenario" || step.GetRunSection() != "scripts") return false;
  return !conditioningRun || (step.IsInIteration() && iteration >= 1);
}

const MeasureItem* RunRecord::FirstMissingResult(Aggregation& plan, const ControllerState& state,
                                                 const ResultsFile& results) {
  const bool conditioning = state.GetConditioningRun();
  const bool positionDone = state.GetCompletedRun() && state.GetErrorCode() == 0;
  plan.SetIterationCount(state.GetIteration());
  plan.SetCurrentIteration(conditioning ? 0 : 1);
  plan.ResetCursor();
  auto hasRecord = [&results](const MeasureItem& step, int32_t iteration) {
    for (const auto& record : results.GetResults())
      if (record && record->GetIteration() == iteration && record->GetArgument() == step.GetArgument()) return true;
    return false;
  };
  // Every pass over the plan moves on by at least one step, so a walk longer
  // than all iterations of all steps cannot reach the position.
  const size_t bound = (plan.GetMeasureItems().size() + 1) * (static_cast<size_t>(std::max(state.GetIteration(), 0)) + 2);
  MeasureItem* step = plan.Next(true);
  for (size_t walked = 0; step != nullptr && walked < bound; ++walked) {
    const int32_t iteration = plan.GetCurrentIteration();
    const bool atPosition =
        iteration == state.GetCurrentIteration() && step->GetIndex() == state.GetMeasureItemIndex();
    if ((!atPosition || positionDone) && IsRecorded(*step, iteration, conditioning) && !hasRecord(*step, iteration))
      return step;
    if (atPosition) return nullptr;
    step = plan.Next(false);
  }
  return nullptr;
}
