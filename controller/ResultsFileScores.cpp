#include <cmath>

#include <wx/log.h>

#include "controller/ResultsFile.h"

bool ResultsFile::GenerateScenarioScores(const GroupItemList& /*groups*/) {
  static const char kMethod[] = "ResultsFile::GenerateScenarioScores";
  overallScore_ = -1.0;
  scenarioScores_.clear();
  if (!valid_) {
    wxLogVerbose("%s: cannot generate overall score for invalid results file", kMethod);
    return false;
  }
  for (const auto& result : results_) {
    if (!result) {
      wxLogVerbose("%s: invalid result item", kMethod);
      return false;
    }
    ResultItem* entry = nullptr;
    for (const auto& score : scenarioScores_) {
      if (score->GetName() == result->GetName()) {
        entry = score.get();
        break;
      }
    }
    if (entry == nullptr) {
      scenarioScores_.push_back(std::make_unique<ResultItem>(*result));
      continue;
    }
    const bool invalid = result->GetScore() < 0 || entry->GetScore() < 0;
    entry->SetScore(invalid ? -1.0 : entry->GetScore() + result->GetScore());
    entry->SetIteration(result->GetIteration());
  }
  // The divisor is the iteration of the name's last result: with passes 1 to
  // 3 recorded that is their mean.
  for (const auto& entry : scenarioScores_) {
    if (entry->GetScore() < 0) {
      wxLogVerbose("%s: cannot generate overall score since an invalid scenario score exists", kMethod);
    } else if (entry->GetIteration() < 1) {
      wxLogVerbose("%s: cannot generate overall score since a scenario has 0 iterations", kMethod);
    } else {
      entry->SetScore(entry->GetScore() / entry->GetIteration());
    }
  }
  return true;
}

bool ResultsFile::GenerateOverallScore(const GroupItemList& groups) {
  static const char kMethod[] = "ResultsFile::GenerateOverallScore";
  overallScore_ = -1.0;
  if (!valid_) {
    wxLogVerbose("%s: cannot generate overall score for invalid results file", kMethod);
    return false;
  }
  for (const GroupItem* group : groups) {
    if (group == nullptr) {
      wxLogVerbose("%s: invalid group", kMethod);
      return false;
    }
    if (!group->IsOverall()) continue;
    bool found = false;
    for (const auto& entry : scenarioScores_) {
      if (!entry) {
        wxLogVerbose("%s: invalid overall item", kMethod);
        return false;
      }
      if (entry->GetGroupId() == group->GetId()) {
        found = true;
        break;
      }
    }
    if (!found) {
      wxLogVerbose("%s: cannot generate overall score since all required scenarios were not completed", kMethod);
      return true;
    }
  }
  double product = 1.0;
  double logSum = 0.0;
  int count = 0;
  bool anyInvalid = false;
  for (const auto& entry : scenarioScores_) {
    if (!entry) {
      wxLogVerbose("%s: invalid overall item", kMethod);
      return false;
    }
    const GroupItem* group = FindGroupItem(groups, entry->GetGroupId());
    if (group == nullptr || !group->IsOverall()) continue;
    ++count;
    product *= entry->GetScore();
    logSum += std::log(entry->GetScore());
    anyInvalid = anyInvalid || entry->GetScore() < 0;
  }
  if (count == 0) {
    wxLogVerbose("%s: cannot generate overall score since no required scenarios were found", kMethod);
    return true;
  }
  if (anyInvalid) return true;
  // Many large scores overflow the product; their logarithms do not.
  overallScore_ = std::isfinite(product) ? std::pow(product, 1.0 / count) : std::exp(logSum / count);
  return true;
}
