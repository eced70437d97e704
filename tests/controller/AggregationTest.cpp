/*
 * Tests Aggregation: loading a plan of groups and measure steps, walking steps across passes of a
 * repeated iteration block, finding restart checkpoints, listing steps already taken, counting
 * scenario scripts, and reading signed plan files. The helpers wrap a measure fragment with groups
 * A (selected) and B (not selected), then replay a run's cursor walk as a string of
 * index@iteration. The fixture at the end installs schemas in a temporary benchmark directory and
 * writes plan files, signed with the document-signing key or not, for Read to check.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/KeyTable.h"
#include "controller/Aggregation.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// Groups A (selected) and B (not selected); a step's name says where it is.
const char kGroups[] =
    "<groups><group id=\"A\" selected=\"true\" overall=\"true\"/>"
    "<group id=\"B\" selected=\"false\"/></groups>";

// Plans built here go through Load and Parse rather than Read, so no schema or signature is
// checked.
std::string Plan(const std::string& measure, const std::string& groups = kGroups) {
  return "<aggregation><name>t</name>" + groups + "<measure>" + measure + "</measure></aggregation>";
}

bool LoadPlan(Aggregation& plan, const std::string& text) {
  // Parse runs only when Load succeeds.
  return plan.Load(wxString::FromUTF8(text), "aggregation") && plan.Parse();
}

// Walks the plan as a run does: cursor on the first step, the first Next
// with stay set. Each step shows as "index@iteration".
std::string Walk(Aggregation& plan, int count, int start) {
  plan.ResetCursor();
  plan.SetIterationCount(count);
  // The count and the starting iteration must be set before the first Next.
  plan.SetCurrentIteration(start);
  std::string walk;
  bool stay = true;
  // The guard stops a walk after 100 steps and marks it "runaway", so a plan that never ends fails
  // its comparison instead of hanging.
  for (int guard = 0; guard < 100; ++guard) {
    MeasureItem* item = plan.Next(stay);
    // Only the first call keeps the cursor's own step. Every later call moves on.
    stay = false;
    if (item == nullptr) return walk + "end";
    walk += std::to_string(item->GetIndex()) + "@" + std::to_string(plan.GetCurrentIteration()) + " ";
  }
  return walk + "runaway";
}

// Index 0 and 1 before the block, 2-4 in it (3 in group B), 5 after it.
const char kBlockPlan[] =
    "<pre/><checkpoint/>"
    "<iteration><work group=\"A\"/><other group=\"B\"/><checkpoint/></iteration>"
    "<post/>";

TEST(AggregationTest, WalksTheIterationsOfTheRun) {
  // Step 3 is in B and never shows. With start 1 and count 3, steps 0 and 1 run once in iteration
  // 1, the block (2, 4) runs in iterations 1, 2 and 3, and step 5 follows in iteration 3. Starting
  // at 0 adds a pass, and a count of 0 still gives one pass. Group Z, which is not declared, runs,
  // while a block with no selected step is not repeated.
  const struct {
    const char* name;
    std::string measure;
    int count;
    int start;
    std::string expected;
  } cases[] = {
      {"three iterations", kBlockPlan, 3, 1, "0@1 1@1 2@1 4@1 2@2 4@2 2@3 4@3 5@3 end"},
      {"conditioning pass", kBlockPlan, 3, 0, "0@0 1@0 2@0 4@0 2@1 4@1 2@2 4@2 2@3 4@3 5@3 end"},
      {"one iteration", kBlockPlan, 1, 1, "0@1 1@1 2@1 4@1 5@1 end"},
      {"count 0 still runs one pass", kBlockPlan, 0, 1, "0@1 1@1 2@1 4@1 5@1 end"},
      {"count 0 from 0", kBlockPlan, 0, 0, "0@0 1@0 2@0 4@0 5@0 end"},
      {"no iteration block", "<a/><b/>", 3, 1, "0@1 1@1 end"},
      {"block steps all unselected", "<a/><iteration><x group=\"B\"/></iteration>", 3, 1, "0@1 end"},
      {"first step unselected", "<x group=\"B\"/><a/><iteration><w/></iteration>", 2, 1, "1@1 2@1 2@2 end"},
      {"unknown group always runs", "<x group=\"Z\"/><iteration><w group=\"B\"/></iteration>", 1, 1, "0@1 end"},
      {"block at the end", "<a/><iteration><w/><v/></iteration>", 2, 1, "0@1 1@1 2@1 1@2 2@2 end"},
  };
  for (const auto& c : cases) {
    Aggregation plan;
    ASSERT_TRUE(LoadPlan(plan, Plan(c.measure))) << c.name;
    EXPECT_EQ(Walk(plan, c.count, c.start), c.expected) << c.name;
  }
}

TEST(AggregationTest, PlanWithoutBlockClimbsToTheCountAtTheEnd) {
  Aggregation plan;
  ASSERT_TRUE(LoadPlan(plan, Plan("<a/><b/>")));
  Walk(plan, 3, 1);
  // With nothing to repeat, the walk still leaves the iteration at the count: 3 from a start of 1.
  EXPECT_EQ(plan.GetCurrentIteration(), 3);
}

TEST(AggregationTest, HugeIterationCountWithNothingToRepeatEndsAtOnce) {
  Aggregation plan;
  ASSERT_TRUE(LoadPlan(plan, Plan("<a/><iteration><x group=\"B\"/></iteration>")));
  // The block has no selected step, so the walk ends at once rather than looping through the
  // maximum int count, yet the iteration still ends at that count.
  EXPECT_EQ(Walk(plan, 2147483647, 1), "0@1 end");
  EXPECT_EQ(plan.GetCurrentIteration(), 2147483647);
}

TEST(AggregationTest, NextWithTheCursorPastTheEndStartsAnIteration) {
  Aggregation plan;
  ASSERT_TRUE(LoadPlan(plan, Plan(kBlockPlan)));
  ASSERT_EQ(plan.GetCurrentItem(), nullptr);
  plan.SetIterationCount(2);
  plan.SetCurrentIteration(1);
  // Right after loading the cursor is on no step. Next(false) then moves iteration 1 to 2 and
  // returns the block's first step, index 2.
  MeasureItem* item = plan.Next(false);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetIndex(), 2);
  EXPECT_EQ(plan.GetCurrentIteration(), 2);
}

TEST(AggregationTest, ResumesAfterTheStepThatWasRunning) {
  Aggregation plan;
  ASSERT_TRUE(LoadPlan(plan, Plan(kBlockPlan)));
  plan.SetIterationCount(3);
  plan.SetCurrentIteration(2);
  // The cursor is placed on step 2 as if it had been running. Next(false) moves past it and skips
  // 3, which is in B.
  ASSERT_TRUE(plan.SetMeasureItemIndex(2));
  EXPECT_EQ(plan.Next(false)->GetIndex(), 4);
  // An index out of range is refused, and the cursor stays on 4.
  EXPECT_FALSE(plan.SetMeasureItemIndex(17));
  EXPECT_EQ(plan.GetCurrentItem()->GetIndex(), 4);
}

TEST(AggregationTest, FindsTheCheckpointOfARetry) {
  // A failed checkpoint restarts itself, and a checkpoint at index 0 is found from index 2.
  // Without a find the cursor still moves: from index 2 it ends on 0 in a plan with no checkpoint
  // but on 1 in both block cases. Callers must rely on the return value.
  const struct {
    const char* name;
    std::string measure;
    int failedIndex;
    bool found;
    int cursorIndex;  // where the cursor stands afterwards
  } cases[] = {
      {"checkpoint inside the block", "<a/><iteration><checkpoint/><w/><v/></iteration>", 3, true, 1},
      {"failed checkpoint is its own restart", "<a/><checkpoint/><b/>", 1, true, 1},
      {"first step is a checkpoint", "<checkpoint/><a/><b/>", 2, true, 0},
      {"no checkpoint at all", "<a/><b/><c/>", 2, false, 0},
      {"block without checkpoint crosses", kBlockPlan + std::string(), 2, false, 1},
      {"step after block does not look inside", "<a/><iteration><checkpoint/></iteration><b/>", 2, false, 1},
  };
  for (const auto& c : cases) {
    Aggregation plan;
    ASSERT_TRUE(LoadPlan(plan, Plan(c.measure))) << c.name;
    ASSERT_TRUE(plan.SetMeasureItemIndex(c.failedIndex)) << c.name;
    EXPECT_EQ(plan.NavigateToLastCheckpoint(), c.found) << c.name;
    ASSERT_NE(plan.GetCurrentItem(), nullptr) << c.name;
    EXPECT_EQ(plan.GetCurrentItem()->GetIndex(), c.cursorIndex) << c.name;
  }
}

TEST(AggregationTest, StepsTakenFollowTheOrderOfTheRun) {
  // Steps 0 a, 1 b (group B, not selected), 2 c; block 3 x, 4 y, 5 z; 6 e.
  const std::string measure =
      "<a/><b group=\"B\"/><c/><iteration><x/><y/><z/></iteration><e/>";
  // cursorTaken says the step under the cursor has run. earlierPass says the block has been
  // through before. For example, with cursor 4 on a later pass, block step 5 from the previous
  // pass comes before 3 and 4 of this one, giving 0, 2, 5, 3, 4.
  const struct {
    const char* name;
    int cursor;
    bool cursorTaken;
    bool earlierPass;
    std::vector<int> taken;
  } cases[] = {
      {"fresh run, nothing taken", 0, false, false, {}},
      {"before the block, unselected step left out", 2, true, false, {0, 2}},
      {"first pass of the block", 4, true, false, {0, 2, 3, 4}},
      {"later pass: the rest of the block came first", 4, true, true, {0, 2, 5, 3, 4}},
      {"later pass at the block's start", 3, true, true, {0, 2, 4, 5, 3}},
      {"later pass, cursor not taken yet", 3, false, true, {0, 2, 3, 4, 5}},
      {"after the block", 6, true, true, {0, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    Aggregation plan;
    ASSERT_TRUE(LoadPlan(plan, Plan(measure))) << c.name;
    ASSERT_TRUE(plan.SetMeasureItemIndex(c.cursor)) << c.name;
    std::vector<int> taken;
    for (const MeasureItem* item : plan.StepsTaken(c.cursorTaken, c.earlierPass))
      taken.push_back(item->GetIndex());
    EXPECT_EQ(taken, c.taken) << c.name;
  }
}

TEST(AggregationTest, ReadsGroupsAndStepAttributesLeniently) {
  Aggregation plan;
  // The wait time "12s" reads as 12, "abc" as 0, " -7" as -7, and an overlarge post-idle is
  // limited to 2147483647. required="TRUE" is not taken as true, the element "other" is not read
  // as a group, and the argument keeps %X% unexpanded.
  ASSERT_TRUE(LoadPlan(plan, Plan("<idle waittime=\"12s\" measuretime=\"abc\" preidle=\" -7\"/>"
                                  "<iteration><scenario section=\"scripts\" group=\"C\">%X%/s.xml</scenario></iteration>"
                                  "<idle postidle=\"99999999999\"/>",
                                  "<groups><group id=\"C\" displayname=\"Cee\" type=\"t\" required=\"TRUE\" "
                                  "selected=\"true\"/><other id=\"D\"/></groups>")));
  const GroupItemList groups = plan.GetGroupItemList();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->GetDisplayName(), "Cee");
  EXPECT_FALSE(groups[0]->IsRequired());
  EXPECT_TRUE(groups[0]->IsSelected());
  EXPECT_FALSE(groups[0]->IsOverall());

  const MeasureItemList& steps = plan.GetMeasureItems();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0]->GetWaitTime(), 12);
  EXPECT_EQ(steps[0]->GetMeasureTime(), 0);
  EXPECT_EQ(steps[0]->GetPreIdle(), -7);
  EXPECT_EQ(steps[0]->GetPostIdle(), 0);
  EXPECT_EQ(steps[1]->GetIndex(), 1);
  EXPECT_TRUE(steps[1]->IsInIteration());
  EXPECT_EQ(steps[1]->GetArgument(), "%X%/s.xml");
  // The step holds the same group object as the list, so pointers are compared.
  EXPECT_EQ(steps[1]->GetGroup(), groups[0]);
  EXPECT_EQ(steps[2]->GetIndex(), 2);
  EXPECT_FALSE(steps[2]->IsInIteration());
  EXPECT_EQ(steps[2]->GetPostIdle(), 2147483647);
}

TEST(AggregationTest, MissingGroupsFailTheParseButTheStepsAreRead) {
  Aggregation plan;
  ASSERT_TRUE(plan.Load("<aggregation><measure><a/><b/></measure></aggregation>", "aggregation"));
  testing_support::CapturingLog log;
  // Parse returns false for the missing groups, but the two steps are still read.
  EXPECT_FALSE(plan.Parse());
  EXPECT_TRUE(log.Contains("Failed to parse groups in aggregation file"));
  EXPECT_EQ(plan.GetMeasureItems().size(), 2u);
}

TEST(AggregationTest, WarnsWhenTheIterationBlockIsSplit) {
  Aggregation plan;
  testing_support::CapturingLog log;
  ASSERT_TRUE(LoadPlan(plan, Plan("<iteration><a/></iteration><b/><iteration><c/></iteration>")));
  // A split block still loads, with only a warning logged.
  EXPECT_TRUE(log.Contains("not contiguous")) << log.Dump();
}

TEST(AggregationTest, CountsTheScriptsOfSelectedScenarioSteps) {
  Aggregation plan;
  ASSERT_TRUE(LoadPlan(plan, Plan("<scenario section=\"initialize\">one</scenario>"
                                  "<iteration><scenario section=\"scripts\" group=\"A\">two</scenario>"
                                  "<scenario section=\"scripts\" group=\"B\">skipped</scenario>"
                                  "<scenario>two</scenario><idle/></iteration>")));
  std::map<std::string, int> counts = {{"one/initialize", 2}, {"two/scripts", 5}};
  std::vector<std::string> asked;
  // The counter answers from the map instead of reading scenario files. An unknown file/section
  // pair returns false.
  plan.SetScriptCounter([&](const wxString& file, bool verify, const wxString& section, int32_t& count) {
    EXPECT_TRUE(verify);
    const std::string key = (file + "/" + section).ToStdString();
    asked.push_back(key);
    auto found = counts.find(key);
    if (found == counts.end()) return false;
    count = found->second;
    return true;
  });
  plan.SetIterationCount(3);
  // The group-less scenario has no section and is asked as "two/scripts". Three passes give 2 for
  // initialize plus 5 for each of the two selected block scenarios per pass: 2 + 15 + 15 = 32.
  EXPECT_EQ(plan.GetTotalScripts(true, false), 2 + 3 * 5 + 3 * 5);
  // Setting the second flag adds one pass: 2 + 20 + 20 = 42.
  EXPECT_EQ(plan.GetTotalScripts(true, true), 2 + 4 * 5 + 4 * 5);
  // Three steps are asked once in each of the two calls, whatever the number of passes.
  EXPECT_EQ(asked.size(), 6u);  // the unselected step is never read

  counts.erase("two/scripts");
  testing_support::CapturingLog log;
  // A single scenario that cannot be read turns the whole total into -1, and its file is named in
  // the log.
  EXPECT_EQ(plan.GetTotalScripts(true, false), -1);
  EXPECT_TRUE(log.Contains("failed to read scenario file two"));
}

TEST(AggregationTest, CountsNothingWithoutSelectedScenarioSteps) {
  Aggregation plan;
  ASSERT_TRUE(LoadPlan(plan, Plan("<idle/><scenario group=\"B\">x</scenario>")));
  plan.SetIterationCount(2);
  // The total is 0 here although no script counter was set.
  EXPECT_EQ(plan.GetTotalScripts(false, false), 0);
}

TEST(AggregationTest, GroupIsAvailableWhenItsScenarioFilesExist) {
  testing_support::TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("Scenarios/here.xml", "<scenario/>"));
  Aggregation plan;
  ASSERT_TRUE(LoadPlan(plan, Plan("<scenario group=\"A\">%BENCHMARK_DIR%/Scenarios/here.xml</scenario>"
                                  "<scenario group=\"B\">%BENCHMARK_DIR%/Scenarios/gone.xml</scenario>"
                                  "<security group=\"B\">%BENCHMARK_DIR%/Scenarios/gone.xml</security>")));
  const GroupItemList groups = plan.GetGroupItemList();
  // A's one scenario file exists. B's steps all point at a file that was never written.
  EXPECT_TRUE(plan.IsGroupAvailable(groups[0]));
  EXPECT_FALSE(plan.IsGroupAvailable(groups[1]));
}

class AggregationFileTest : public ::testing::Test {
 protected:
  // Each test gets a fresh directory with the schemas installed, so Read can validate plans.
  void SetUp() override { ASSERT_TRUE(controller_test::InstallSchemas(dir_)); }

  // Writes the plan, signed with the document-signing key when asked.
  wxString WritePlan(const std::string& text, bool sign) {
    // Read and Save take the %BENCHMARK_DIR% form, while WriteFile and ReadFile take the path
    // relative to the temporary directory. Both name the same file.
    const wxString path = "%BENCHMARK_DIR%/Config/Vantora2012.agt";
    if (!sign) {
      EXPECT_TRUE(dir_.WriteFile("Config/Vantora2012.agt", text));
      return path;
    }
    Aggregation writer;
    EXPECT_TRUE(writer.Load(wxString::FromUTF8(text), "aggregation"));
    // An empty path signs the whole plan at its root.
    EXPECT_TRUE(writer.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
    // The qualified call uses ConfigFile's Save, not any Save that Aggregation declares.
    EXPECT_TRUE(writer.ConfigFile::Save(path));
    return path;
  }

  testing_support::TempBenchmarkDir dir_;
};

// A valid plan in the system namespace with a schema location, a step name Aggregation has no
// meaning for, and a scripts scenario in the block. The refusal cases alter it.
const char kSchemaPlan[] =
    "<aggregation xmlns=\"urn:tovix:vantora2012\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"urn:tovix:vantora2012 Aggregation.xsd\">"
    "<name>n</name><groups><group id=\"A\" selected=\"true\"/></groups>"
    "<measure><unknownstep/><iteration><scenario group=\"A\" section=\"scripts\">s</scenario>"
    "</iteration></measure></aggregation>";

TEST_F(AggregationFileTest, ReadsASignedPlanInTheSystemNamespace) {
  const wxString path = WritePlan(kSchemaPlan, true);
  Aggregation plan;
  ASSERT_TRUE(plan.Read(path, true));
  EXPECT_EQ(plan.GetName(), "n");
  ASSERT_EQ(plan.GetMeasureItems().size(), 2u);
  // The unknown element still becomes a step, named after its tag.
  EXPECT_EQ(plan.GetMeasureItems()[0]->GetStepName(), "unknownstep");
  EXPECT_EQ(plan.GetMeasureItems()[1]->GetGroup(), plan.GetGroupItemList()[0]);
}

TEST_F(AggregationFileTest, RefusesWhatFailsItsChecks) {
  std::string outOfOrder = kSchemaPlan;
  // Moving name after groups breaks the element order the schema requires, so the read fails even
  // without a signature check.
  outOfOrder.replace(outOfOrder.find("<name>n</name>"), 14, "");
  outOfOrder.insert(outOfOrder.find("<measure>"), "<name>n</name>");
  const struct {
    const char* name;
    std::string text;
    bool sign;
    bool verify;
    bool readable;
    const char* logged;
  } cases[] = {
      {"unsigned, verified", kSchemaPlan, false, true, false, "failed to validate aggregation signature"},
      {"unsigned, debug mode", kSchemaPlan, false, false, true, ""},
      {"elements out of order", outOfOrder, false, false, false, "unable to read aggregation file"},
      {"wrong root", "<scenario/>", false, false, false, "unable to read aggregation file"},
  };
  for (const auto& c : cases) {
    const wxString path = WritePlan(c.text, c.sign);
    Aggregation plan;
    testing_support::CapturingLog log;
    EXPECT_EQ(plan.Read(path, c.verify), c.readable) << c.name;
    // An empty logged text means no message is checked for that case.
    if (*c.logged != 0) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.name << "\n" << log.Dump();
    }
  }
  Aggregation plan;
  testing_support::CapturingLog log;
  EXPECT_FALSE(plan.Read("%BENCHMARK_DIR%/Config/none.agt", false));
  // A missing file is refused and logged as not existing.
  EXPECT_TRUE(log.Contains("does not exist"));
}

TEST_F(AggregationFileTest, TamperedPlanFailsItsSignature) {
  const wxString path = WritePlan(kSchemaPlan, true);
  std::string text = dir_.ReadFile("Config/Vantora2012.agt");
  // One changed character in name breaks the signature. Reading without verification still works,
  // so the failure comes from the signature alone.
  text.replace(text.find("<name>n</name>"), 14, "<name>m</name>");
  ASSERT_TRUE(dir_.WriteFile("Config/Vantora2012.agt", text));
  Aggregation plan;
  EXPECT_FALSE(plan.Read(path, true));
  EXPECT_TRUE(plan.Read(path, false));
}

}  // namespace
