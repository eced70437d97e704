#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controller/GroupItem.h"
#include "controller/ResultItem.h"
#include "controller/ResultsFile.h"

namespace {

struct Pass {
  const char* name;
  const char* group;
  int iteration;
  double score;
};

struct Group {
  const char* id;
  bool overall;
};

struct Expected {
  const char* name;
  double score;
};

struct ScoreCase {
  const char* label;
  std::vector<Pass> passes;
  std::vector<Group> groups;
  bool valid;
  std::vector<Expected> scenarioScores;
  double overall;
  bool scenarioResult;
  bool overallResult;
};

std::unique_ptr<ResultItem> MakePass(const Pass& pass) {
  auto item = std::make_unique<ResultItem>();
  item->SetStepName("scenario");
  item->SetName(pass.name);
  item->SetGroupId(pass.group);
  item->SetIteration(pass.iteration);
  item->SetScore(pass.score);
  return item;
}

TEST(ResultsFileScoresTest, ScenarioAndOverallScores) {
  const double nan = std::nan("");
  const std::vector<ScoreCase> cases = {
      {"mean over three iterations",
       {{"A1", "A", 1, 10}, {"A1", "A", 2, 20}, {"A1", "A", 3, 30}},
       {{"A", true}}, true, {{"A1", 20}}, 20, true, true},
      {"the divisor is the last iteration number",
       {{"A1", "A", 1, 10}, {"A1", "A", 3, 30}},
       {{"A", true}}, true, {{"A1", 40.0 / 3}}, 40.0 / 3, true, true},
      {"one missing pass spoils only its scenario",
       {{"A1", "A", 1, 10}, {"B1", "B", 1, 50}, {"A1", "A", 2, -1}, {"B1", "B", 2, 70}},
       {{"A", true}, {"B", true}}, true, {{"A1", -1}, {"B1", 60}}, -1, true, true},
      {"two overall groups",
       {{"A1", "A", 1, 100}, {"B1", "B", 1, 400}},
       {{"A", true}, {"B", true}}, true, {{"A1", 100}, {"B1", 400}}, 200, true, true},
      {"one group with two scenarios",
       {{"A1", "A", 1, 8}, {"A2", "A", 1, 2}},
       {{"A", true}}, true, {{"A1", 8}, {"A2", 2}}, 4, true, true},
      {"a group that is not overall is left out",
       {{"A1", "A", 1, 9}, {"C1", "C", 1, 1000}},
       {{"A", true}, {"C", false}}, true, {{"A1", 9}, {"C1", 1000}}, 9, true, true},
      {"no overall group",
       {{"C1", "C", 1, 5}},
       {{"C", false}}, true, {{"C1", 5}}, -1, true, true},
      {"an overall group without a score",
       {{"A1", "A", 1, 5}},
       {{"A", true}, {"B", true}}, true, {{"A1", 5}}, -1, true, true},
      {"results not valid",
       {{"A1", "A", 1, 5}},
       {{"A", true}}, false, {}, -1, false, false},
      {"a score that is not a number counts as missing",
       {{"A1", "A", 1, nan}, {"B1", "B", 1, 4}},
       {{"A", true}, {"B", true}}, true, {{"A1", -1}, {"B1", 4}}, -1, true, true},
      {"a product too large for a double still has its mean",
       {{"A1", "A", 1, 1e200}, {"A2", "A", 1, 1e200}},
       {{"A", true}}, true, {{"A1", 1e200}, {"A2", 1e200}}, 1e200, true, true},
  };
  for (const auto& row : cases) {
    ResultsFile results;
    results.SetValid(row.valid);
    for (const auto& pass : row.passes) results.AddResultItem(MakePass(pass));
    std::vector<std::unique_ptr<GroupItem>> owned;
    GroupItemList groups;
    for (const auto& group : row.groups) {
      owned.push_back(std::make_unique<GroupItem>());
      owned.back()->SetId(group.id);
      owned.back()->SetOverall(group.overall);
      groups.push_back(owned.back().get());
    }
    EXPECT_EQ(results.GenerateScenarioScores(groups), row.scenarioResult) << row.label;
    EXPECT_EQ(results.GenerateOverallScore(groups), row.overallResult) << row.label;
    const ResultItemList& scores = results.GetScenarioScores();
    ASSERT_EQ(scores.size(), row.scenarioScores.size()) << row.label;
    for (size_t i = 0; i < scores.size(); ++i) {
      EXPECT_EQ(scores[i]->GetName(), row.scenarioScores[i].name) << row.label;
      EXPECT_NEAR(scores[i]->GetScore(), row.scenarioScores[i].score,
                  std::abs(row.scenarioScores[i].score) * 1e-12)
          << row.label << ": " << row.scenarioScores[i].name;
    }
    EXPECT_NEAR(results.GetOverallScore(), row.overall, std::abs(row.overall) * 1e-12) << row.label;
  }
}

TEST(ResultsFileScoresTest, ScenarioScoreKeepsTheFirstPassFieldsAndTheLastIteration) {
  ResultsFile results;
  results.SetValid(true);
  auto first = MakePass({"A1", "A", 1, 10});
  first->SetVersion("1.0");
  first->SetSection("scripts");
  results.AddResultItem(std::move(first));
  auto second = MakePass({"A1", "A", 2, 30});
  second->SetVersion("2.0");
  results.AddResultItem(std::move(second));
  GroupItemList none;
  ASSERT_TRUE(results.GenerateScenarioScores(none));
  const ResultItemList& scores = results.GetScenarioScores();
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0]->GetVersion(), "1.0");
  EXPECT_EQ(scores[0]->GetSection(), "scripts");
  EXPECT_EQ(scores[0]->GetIteration(), 2);
  EXPECT_DOUBLE_EQ(scores[0]->GetScore(), 20.0);
}

TEST(ResultsFileScoresTest, GeneratingTwiceGivesTheSameScores) {
  ResultsFile results;
  results.SetValid(true);
  results.AddResultItem(MakePass({"A1", "A", 1, 10}));
  results.AddResultItem(MakePass({"A1", "A", 2, 20}));
  GroupItemList none;
  ASSERT_TRUE(results.GenerateScenarioScores(none));
  ASSERT_TRUE(results.GenerateScenarioScores(none));
  ASSERT_EQ(results.GetScenarioScores().size(), 1u);
  EXPECT_DOUBLE_EQ(results.GetScenarioScores()[0]->GetScore(), 15.0);
}

}  // namespace
