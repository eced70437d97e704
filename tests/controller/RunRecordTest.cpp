/*
 * Checks RunRecord::FirstMissingResult against one fixed plan. Each case builds a fresh results
 * file from a list of scenario-and-pass pairs, sets where the state says the run stands, and
 * compares the step reported as missing. SetUp sets the iteration count to 2 once. Every case then
 * sets its own pass, step index, completion and error code, so no case depends on the one before
 * it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/MeasureItem.h"
#include "controller/ResultItem.h"
#include "controller/ResultsFile.h"
#include "controller/RunRecord.h"

namespace {

// A (selected) and B (not selected). Index 0 prepares, 1 is a checkpoint,
// 2-4 repeat (3 in group B, never run), 5 verifies once after the block.
const char kPlan[] =
    "<aggregation><name>t</name><groups><group id=\"A\" selected=\"true\" overall=\"true\"/>"
    "<group id=\"B\" selected=\"false\"/></groups><measure>"
    "<scenario section=\"initialize\" group=\"A\">prepare.xml</scenario><checkpoint/>"
    "<iteration><scenario group=\"A\">first.xml</scenario><scenario group=\"B\">skipped.xml</scenario>"
    "<scenario section=\"scripts\" group=\"A\">second.xml</scenario></iteration>"
    "<scenario section=\"scripts\" group=\"A\">last.xml</scenario>"
    "</measure></aggregation>";

// One result to record: a plan argument and the pass it belongs to.
struct Done {
  const char* scenario;
  int iteration;
};

class RunRecordTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plan_.Load(wxString::FromUTF8(kPlan), "aggregation") && plan_.Parse());
    state_.SetIteration(2);
  }

  // Adds one result for each plan step whose argument matches, so a scenario named twice in the
  // plan would get two results. A name such as "first.xml-2" keeps results of different passes
  // apart.
  void Record(const std::vector<Done>& done) {
    for (const Done& result : done) {
      for (const auto& step : plan_.GetMeasureItems()) {
        if (step->GetArgument() != result.scenario) continue;
        auto item = std::make_unique<ResultItem>(*step);
        item->SetIteration(result.iteration);
        item->SetName(wxString::Format("%s-%d", result.scenario, result.iteration));
        item->SetScore(1.0);
        ASSERT_TRUE(results_->AddResultItem(std::move(item)));
      }
    }
  }

  Aggregation plan_;
  ControllerState state_;
  std::unique_ptr<ResultsFile> results_ = std::make_unique<ResultsFile>();
};

TEST_F(RunRecordTest, ResultsMustCoverEveryStepTheStateCountsAsDone) {
  const std::vector<Done> all = {{"first.xml", 1}, {"second.xml", 1}, {"first.xml", 2}, {"second.xml", 2},
                                 {"last.xml", 2}};
  // Trace of the sixth case: pass 2 at index 5, with the run completed and no error, counts step 5
  // (last.xml) as done too, and only its result is absent. The eighth case has the same results
  // but error 3000, so step 5 is not counted and nothing is missing.
  const struct {
    const char* name;
    int iteration;
    int index;
    bool completed;
    int errorCode;
    std::vector<Done> recorded;
    const char* missing;  // the step reported, or "" for none
  } cases[] = {
      {"at the checkpoint: nothing measured yet", 1, 1, false, 0, {}, ""},
      {"second pass begun, first pass recorded", 2, 2, false, 0, {{"first.xml", 1}, {"second.xml", 1}}, ""},
      {"second pass begun, a first-pass result lost", 2, 2, false, 0, {{"first.xml", 1}}, "second.xml"},
      {"results ahead of the state", 1, 2, false, 0, all, ""},
      {"same scenario of another pass does not count", 2, 4, false, 0,
       {{"first.xml", 1}, {"second.xml", 1}, {"first.xml", 1}}, "first.xml"},
      {"completed cleanly: the last step too", 2, 5, true, 0,
       {{"first.xml", 1}, {"second.xml", 1}, {"first.xml", 2}, {"second.xml", 2}}, "last.xml"},
      {"completed cleanly with everything", 2, 5, true, 0, all, ""},
      {"failed at the last step: it is not done", 2, 5, true, 3000,
       {{"first.xml", 1}, {"second.xml", 1}, {"first.xml", 2}, {"second.xml", 2}}, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Replaced for each case, so results left from an earlier case cannot satisfy a later one.
    results_ = std::make_unique<ResultsFile>();
    Record(test.recorded);
    state_.SetCurrentIteration(test.iteration);
    state_.SetMeasureItemIndex(test.index);
    state_.SetCompletedRun(test.completed);
    state_.SetErrorCode(test.errorCode);
    const MeasureItem* missing = RunRecord::FirstMissingResult(plan_, state_, *results_);
    EXPECT_EQ(missing != nullptr ? std::string(missing->GetArgument().utf8_str()) : std::string(), test.missing);
  }
}

// A conditioning run records nothing in its pass 0 and nothing outside the
// iteration block.
TEST_F(RunRecordTest, ConditioningPassNeedsNoResults) {
  state_.SetConditioningRun(true);
  state_.SetCurrentIteration(1);
  state_.SetMeasureItemIndex(2);
  EXPECT_EQ(RunRecord::FirstMissingResult(plan_, state_, *results_), nullptr);
  // At pass 2, completed, a normal run would report last.xml, as the sixth case above shows. Here
  // it is not asked for, and the gap is pass 2's second.xml, since only pass 1's is recorded.
  state_.SetCompletedRun(true);
  state_.SetCurrentIteration(2);
  state_.SetMeasureItemIndex(5);
  Record({{"first.xml", 1}, {"second.xml", 1}, {"first.xml", 2}});
  const MeasureItem* missing = RunRecord::FirstMissingResult(plan_, state_, *results_);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetArgument(), "second.xml");
}

}  // namespace
