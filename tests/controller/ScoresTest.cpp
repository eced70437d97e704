/*
 * Checks the score arithmetic of ResultsFile on hand-built results. Per-scenario scores come from
 * the passes, the overall score from the scenarios of overall groups, and a results file not
 * marked valid gets no scores at all. AddPasses turns each Pass into a scenario result, and the
 * tests call GenerateScenarioScores before GenerateOverallScore.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ResultsFile.h"
#include "tests/support/CapturingLog.h"

namespace {

struct Pass {
  const char* scenario;
  const char* group;
  int iteration;
  double score;
};

struct Group {
  const char* id;
  bool overall;
};

void AddPasses(ResultsFile& results, const std::vector<Pass>& passes) {
  for (const Pass& pass : passes) {
    auto item = std::make_unique<ResultItem>();
    item->SetStepName("scenario");
    item->SetName(pass.scenario);
    item->SetGroupId(pass.group);
    item->SetIteration(pass.iteration);
    item->SetScore(pass.score);
    results.AddResultItem(std::move(item));
  }
}

// The expected values show the sum is divided by the highest pass number, not by the count of
// passes: passes 1 and 3 sum to 40 and give 40/3. A pass of -1 makes its scenario -1, and pass 0
// leaves the sum undivided.
TEST(ScoresTest, ScenarioScoresAverageThePasses) {
  const struct {
    const char* name;
    std::vector<Pass> passes;
    std::vector<double> scores;  // one per scenario, in order of first appearance
  } cases[] = {
      {"three passes", {{"A", "G", 1, 10}, {"A", "G", 2, 20}, {"A", "G", 3, 30}}, {20}},
      {"second pass missing", {{"A", "G", 1, 10}, {"A", "G", 3, 30}}, {40.0 / 3}},
      {"one invalid pass", {{"A", "G", 1, 10}, {"A", "G", 2, -1}, {"B", "G", 1, 7}, {"B", "G", 2, 9}}, {-1, 8}},
      {"iteration 0 keeps the sum", {{"A", "G", 0, 10}}, {10}},
  };
  for (const auto& c : cases) {
    ResultsFile results;
    results.SetValid(true);
    AddPasses(results, c.passes);
    ASSERT_TRUE(results.GenerateScenarioScores({})) << c.name;
    ASSERT_EQ(results.GetScenarioScores().size(), c.scores.size()) << c.name;
    for (size_t i = 0; i < c.scores.size(); ++i)
      EXPECT_DOUBLE_EQ(results.GetScenarioScores()[i]->GetScore(), c.scores[i]) << c.name << " #" << i;
  }
}

// Trace: groups scoring 100 and 400 give √(100×400) = 200, and scenarios 8 and 2 in one group give
// 4. A group not marked overall, or one missing from the list, is left out. An overall group
// without a score, an invalid score, or no overall group gives -1.
TEST(ScoresTest, OverallScoreIsTheGeometricMeanOfOverallGroups) {
  const struct {
    const char* name;
    std::vector<Pass> passes;
    std::vector<Group> groups;
    double overall;
  } cases[] = {
      {"two groups", {{"A", "X", 1, 100}, {"B", "Y", 1, 400}}, {{"X", true}, {"Y", true}}, 200},
      {"two scenarios of one group", {{"A", "X", 1, 8}, {"B", "X", 1, 2}}, {{"X", true}}, 4},
      {"required but not overall", {{"A", "X", 1, 9}, {"B", "Y", 1, 1000}}, {{"X", true}, {"Y", false}}, 9},
      {"no overall group", {{"A", "X", 1, 9}}, {{"X", false}}, -1},
      {"invalid overall score", {{"A", "X", 1, -1}, {"B", "Y", 1, 4}}, {{"X", true}, {"Y", true}}, -1},
      {"overall group without scores", {{"A", "X", 1, 9}}, {{"X", true}, {"Y", true}}, -1},
      {"score of an unknown group", {{"A", "X", 1, 9}, {"B", "Q", 1, 1}}, {{"X", true}}, 9},
      {"many large scores", std::vector<Pass>(), {{"X", true}}, 1e200},
  };
  for (const auto& c : cases) {
    ResultsFile results;
    results.SetValid(true);
    std::vector<Pass> passes = c.passes;
    std::vector<std::string> names;
    // The last case builds four scenarios of 1e200. Their plain product, 1e800, overflows a
    // double, so 1e200 comes back only if the mean avoids that product. names is sized first so
    // the c_str pointers held by the passes stay valid.
    if (passes.empty()) {
      names.resize(4);
      for (size_t i = 0; i < names.size(); ++i) {
        names[i] = "S" + std::to_string(i);
        passes.push_back({names[i].c_str(), "X", 1, 1e200});
      }
    }
    AddPasses(results, passes);
    // Sized before any pointer is taken, so the pointers in list stay valid.
    std::vector<GroupItem> groups(c.groups.size());
    GroupItemList list;
    for (size_t i = 0; i < groups.size(); ++i) {
      groups[i].SetId(c.groups[i].id);
      groups[i].SetOverall(c.groups[i].overall);
      list.push_back(&groups[i]);
    }
    ASSERT_TRUE(results.GenerateScenarioScores(list)) << c.name;
    ASSERT_TRUE(results.GenerateOverallScore(list)) << c.name;
    // The tolerance is 1e-12 of the expected value, so it scales from -1 up to 1e200.
    EXPECT_NEAR(results.GetOverallScore(), c.overall, std::abs(c.overall) * 1e-12) << c.name;
  }
}

TEST(ScoresTest, InvalidResultsGetNoScores) {
  ResultsFile results;
  AddPasses(results, {{"A", "X", 1, 10}});
  GroupItem group;
  group.SetId("X");
  testing_support::CapturingLog log;
  // The file was never marked valid, so both calls fail. They leave no scenario scores, keep the
  // overall score at -1, and log the refusal.
  EXPECT_FALSE(results.GenerateScenarioScores({&group}));
  EXPECT_FALSE(results.GenerateOverallScore({&group}));
  EXPECT_TRUE(results.GetScenarioScores().empty());
  EXPECT_EQ(results.GetOverallScore(), -1.0);
  EXPECT_TRUE(log.Contains("cannot generate overall score for invalid results file"));

  results.SetValid(true);
  // Even once the file is valid, a null entry in the group list makes the overall score fail.
  EXPECT_FALSE(results.GenerateOverallScore({nullptr, &group}));
}

}  // namespace
