// The end-of-run scores of a results file: one mean per scenario over its
// iterations, and the geometric mean of the scenario scores of the groups
// that count for the overall score.
#include <cmath>
#include <map>

#include <wx/log.h>

#include "controller/GroupItem.h"
#include "controller/ResultItem.h"
#include "controller/ResultsFile.h"

namespace {

// A score read back from an unverified file may be "nan" or "inf"; such a
// pass has no valid score, like a negative one.
bool IsMissingScore(double score) { return !std::isfinite(score) || score < 0.0; }

}  // namespace

bool ResultsFile::GenerateScenarioScores(const GroupItemList& /*groups*/) {
  const char* method = "ResultsFile::GenerateScenarioScores";
  overallScore_ = -1.0;
  ResultItemList& scores = scenarioScores_;
  ++listsVersion_;
  scores.clear();
  if (!valid_) {
    wxLogVerbose("%s: cannot generate overall score for invalid results file", method);
    return false;
  }
  std::map<const ResultItem*, int> passes;
  for (const auto& result : results_) {
    if (!result) {
      wxLogVerbose("%s: invalid result item", method);
      return false;
    }
    ResultItem* entry = nullptr;
    for (const auto& score : scores) {
      if (score->GetName() == result->GetName()) {
        entry = score.get();
        break;
      }
    }
    if (entry == nullptr) {
      scores.push_back(std::make_unique<ResultItem>(*result));
      if (IsMissingScore(result->GetScore())) scores.back()->SetScore(-1.0);
      passes[scores.back().get()] = 1;
      continue;
    }
    if (IsMissingScore(result->GetScore()) || IsMissingScore(entry->GetScore()))
      entry->SetScore(-1.0);
    else
      entry->SetScore(entry->GetScore() + result->GetScore());
    entry->SetIteration(result->GetIteration());
    ++passes[entry];
  }
  for (const auto& entry : scores) {
    if (IsMissingScore(entry->GetScore())) {
      wxLogVerbose("%s: cannot generate overall score since an invalid scenario score exists", method);
      entry->SetScore(-1.0);
      continue;
    }
    if (entry->GetIteration() < 1) {
      wxLogVerbose("%s: cannot generate overall score since a scenario has 0 iterations", method);
      continue;
    }
    // The mean divides by the last pass's iteration number; a pass lost on
    // the way (a failed save before a reboot) makes the two differ.
    if (passes[entry.get()] != entry->GetIteration())
      wxLogWarning("%s: scenario %s has %d passes for %d iterations", method, entry->GetName(),
                   passes[entry.get()], entry->GetIteration());
    entry->SetScore(entry->GetScore() / entry->GetIteration());
  }
  return true;
}

bool ResultsFile::GenerateOverallScore(const GroupItemList& groups) {
  const char* method = "ResultsFile::GenerateOverallScore";
  overallScore_ = -1.0;
  if (!valid_) {
    wxLogVerbose("%s: cannot generate overall score for invalid results file", method);
    return false;
  }
  const ResultItemList& scores = scenarioScores_;
  for (const GroupItem* group : groups) {
    if (group == nullptr) {
      wxLogVerbose("%s: invalid group", method);
      return false;
    }
    if (!group->IsOverall()) continue;
    bool found = false;
    for (const auto& entry : scores) {
      if (!entry) {
        wxLogVerbose("%s: invalid overall item", method);
        return false;
      }
      if (entry->GetGroupId() == group->GetId()) {
        found = true;
        break;
      }
    }
    if (!found) {
      wxLogVerbose("%s: cannot generate overall score since all required scenarios were not completed",
                   method);
      return true;
    }
  }
  double product = 1.0;
  double logSum = 0.0;
  int count = 0;
  bool missing = false;
  for (const auto& entry : scores) {
    if (!entry) {
      wxLogVerbose("%s: invalid overall item", method);
      return false;
    }
    const GroupItem* group = FindGroupItem(groups, entry->GetGroupId());
    if (group == nullptr || !group->IsOverall()) continue;
    ++count;
    const double score = entry->GetScore();
    if (IsMissingScore(score)) {
      missing = true;
      continue;
    }
    product *= score;
    logSum += score > 0.0 ? std::log(score) : 0.0;
  }
  if (count == 0) {
    wxLogVerbose("%s: cannot generate overall score since no required scenarios were found", method);
    return true;
  }
  if (missing) return true;
  double overall = std::pow(product, 1.0 / count);
  // Very many large scores overflow the product; the same mean through
  // logarithms then stands in.
  if (!std::isfinite(product)) overall = std::exp(logSum / count);
  overallScore_ = overall;
  return true;
}
