/*
 * Checks the sample benchmark tree the build generates. Its plan reads with its signature,
 * validates against its schema, walks its steps in the expected order and counts the expected
 * scripts. Its scenario files are signed with matching file hashes, and its encrypted workload
 * decrypts to the source. SetUp copies the tree into a fresh temporary folder for each test, and
 * the tests name files through %BENCHMARK_DIR% paths.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include <gtest/gtest.h>

#include "common/ConfigFile.h"
#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "controller/ActionNameMap.h"
#include "controller/Aggregation.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// The sample benchmark folder that the build generated, copied into the
// test's own folder so that nothing the test does reaches the build tree.
class SampleTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(dir_.Path()));
  }

  testing_support::TempBenchmarkDir dir_;
};

TEST_F(SampleTreeTest, PlanReadsWithItsSignatureAndNamesOnlyKnownSteps) {
  Aggregation plan;
  ASSERT_TRUE(plan.Read("%BENCHMARK_DIR%/Config/Vantora2012.agt", true));
  const GroupItemList groups = plan.GetGroupItemList();
  ASSERT_GE(groups.size(), 2u);
  int overall = 0;
  for (const GroupItem* group : groups) {
    overall += group->IsOverall() ? 1 : 0;
    EXPECT_TRUE(plan.IsGroupAvailable(group)) << group->GetId();
  }
  EXPECT_GE(overall, 2);
  bool checkpoint = false;
  bool decrypt = false;
  for (const auto& step : plan.GetMeasureItems()) {
    // Every step name must map to a nonzero action id, and no step may be a reboot. Any step with
    // an argument must name a group.
    EXPECT_NE(GetActionId(step->GetStepName()), 0u) << step->GetStepName();
    EXPECT_NE(step->GetStepName(), "reboot");
    EXPECT_TRUE(step->GetGroup() != nullptr || step->GetArgument().empty()) << step->GetIndex();
    checkpoint = checkpoint || step->GetStepName() == "checkpoint";
    decrypt = decrypt || step->GetStepName() == "decrypt";
  }
  EXPECT_TRUE(checkpoint);
  EXPECT_TRUE(decrypt);
}

TEST_F(SampleTreeTest, PlanValidatesAndPutsTheFilesBackAfterTheLastIteration) {
  std::string messages;
  // An xmllint exit status of 0 means the plan is valid against the schema; its messages are shown
  // on failure.
  EXPECT_EQ(controller_test::RunXmllint(dir_.File("Config/Schema/Aggregation.xsd"), dir_.File("Config/Vantora2012.agt"),
                                        &messages),
            0)
      << messages;

  Aggregation plan;
  ASSERT_TRUE(plan.Read("%BENCHMARK_DIR%/Config/Vantora2012.agt", true));
  plan.ResetCursor();
  plan.SetIterationCount(2);
  plan.SetCurrentIteration(1);
  std::vector<std::string> steps;
  // Next(true) starts the walk and Next(false) continues it. The cap of 100 stops the loop if the
  // walk never ends. Each entry joins the step name and its pass, such as "checkpoint@1".
  for (MeasureItem* step = plan.Next(true); step != nullptr && steps.size() < 100; step = plan.Next(false)) {
    steps.push_back(step->GetStepName().ToStdString() + "@" + std::to_string(plan.GetCurrentIteration()));
    // A failed measured scenario can be retried from a checkpoint of its own pass.
    if (step->IsInIteration() && step->GetStepName() == "scenario") {
      EXPECT_TRUE(plan.HasCheckpointToReturnTo()) << steps.back();
    }
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "checkpoint@1");
  // Ending with encrypt@2 puts the files back after the last of the two passes.
  EXPECT_EQ(steps.back(), "encrypt@2");
  // The measured pass of three scenarios, then their three verify sections.
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "scenario@2"), 6);
}

TEST_F(SampleTreeTest, CountsTheScriptsOfTheWholeRun) {
  Aggregation plan;
  ASSERT_TRUE(plan.Read("%BENCHMARK_DIR%/Config/Vantora2012.agt", true));
  plan.SetIterationCount(2);
  // Each scenario has one script per section: three initialize, three
  // measured per pass, three verify.
  EXPECT_EQ(plan.GetTotalScripts(true, false), 3 + 3 * 2 + 3);
  // Trace: 3 + 3×2 + 3 = 12 with the second argument false. With it true the measured scenarios
  // count for three passes instead of two: 3 + 3×3 + 3 = 15.
  EXPECT_EQ(plan.GetTotalScripts(true, true), 3 + 3 * 3 + 3);
  // Selecting only group CP leaves one scenario: 1 initialize, one per pass for 2 passes, and 1
  // verify, 4 in all.
  for (GroupItem* group : plan.GetGroupItemList()) group->SetSelected(group->GetId() == "CP");
  EXPECT_EQ(plan.GetTotalScripts(true, false), 1 + 2 + 1);
}

TEST_F(SampleTreeTest, ScenarioFilesAreSignedAndTheirHashesMatch) {
  for (const char* name : {"Compress", "Compile", "Sort"}) {
    const wxString path = wxString::Format("%%BENCHMARK_DIR%%/Scenarios/%s/%s.xml", name, name);
    ConfigFile scenario;
    ASSERT_TRUE(scenario.Read(path, "scenario")) << name;
    // Each scenario must carry a valid signature under the document-signing key. Each
    // security/hash entry names a file whose hash must equal its sha attribute.
    EXPECT_TRUE(scenario.CheckSig(GetKey(KEY_DOCUMENT_SIGNING), wxString())) << name;
    for (const Xml2Node& hash : scenario.GetDocument()->SelectDocumentNodes("/scenario/security/hash")) {
      const wxString file = hash.GetContent();
      EXPECT_EQ(HashFile(ExpandFileName(file)), hash.GetProp("sha")) << file;
    }
  }
}

TEST_F(SampleTreeTest, EncryptedWorkloadDecryptsToItsSource) {
  const std::string encrypted = dir_.File("Scenarios/Compile/workload.c");
  const std::string plain = dir_.File("plain.c");
  ASSERT_TRUE(DecryptFile(wxString::FromUTF8(encrypted), wxString::FromUTF8(plain), GetKey(KEY_DECRYPT_PASSPHRASE),
                          GetKey(KEY_DECRYPT_SALT)));
  // The source tree comes from an environment variable; the test fails, not skips, when it is
  // unset.
  const char* source = std::getenv("VANTORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream original(std::string(source) + "/sample/Scenarios/Compile/workload.c", std::ios::binary);
  std::ostringstream text;
  text << original.rdbuf();
  EXPECT_EQ(dir_.ReadFile("plain.c"), text.str());
  // The copied workload must still differ from the source, so the match above comes from
  // decryption.
  EXPECT_NE(dir_.ReadFile("Scenarios/Compile/workload.c"), text.str());
}

}  // namespace
