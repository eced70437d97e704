// Outside debug mode: the scenario's signature is checked and the score is
// strict.
#include <gtest/gtest.h>

#include "common/KeyTable.h"
#include "common/Xml2Document.h"
#include "harness/Scenario.h"
#include "tests/harness/ActionRunScenarioFixture.h"

namespace harness_testing {
namespace {

// Runs the fixture's real harness with debug off, so every scenario is checked against its
// signature before anything is launched.
class ActionRunScenarioCheckedTest : public ActionRunScenarioFixture {
 protected:
  // Set before the fixture's SetUp, which sends debug_ to the harness in its options request; a
  // change made later would reach no request.
  ActionRunScenarioCheckedTest() { debug_ = false; }

  // Loads the text and signs it with the document-signing key. Any failure to load or sign returns
  // an empty string, which the loop's ASSERT_FALSE then reports by case name.
  static std::string Signed(const std::string& text) {
    Scenario scenario;
    if (!scenario.Load(wxString::FromUTF8(text), false) || !scenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()))
      return "";
    return std::string(scenario.GetDocument()->ToString(true).utf8_str());
  }
};

TEST_F(ActionRunScenarioCheckedTest, OnlyASignedScenarioRunsAndItsMeasurementsMustBeComplete) {
  // Two operations, each measured once: 100 x 1000 / (300 + 200) gives the expected score of 200.
  const std::string complete = ScenarioText({{"scripts", {{"--measure 1:300"}, {"--measure 2:200"}}}}, 30, 2, 1000);
  const std::string incomplete = ScenarioText({{"scripts", {{"--measure 1:300"}}}}, 30, 2, 1000);
  // The opcount is 1, but operation 1 is measured twice, and that counts as an incomplete set
  // (1005).
  const std::string repeated = ScenarioText({{"scripts", {{"--measure 1:300"}, {"--measure 1:200"}}}}, 30, 1, 1000);
  std::string tampered = Signed(complete);
  // Edits a measurement inside the already signed text, so the signature no longer matches the
  // content.
  tampered.replace(tampered.find("1:300"), 5, "1:100");
  struct Case {
    const char* name;
    std::string scenario;
    const char* status;
    const char* score;
  } cases[] = {
      {"signed and complete", Signed(complete), "0", "200.000000"},
      {"not signed", complete, "1002", "-1.000000"},
      {"changed after signing", tampered, "1002", "-1.000000"},
      {"a measurement missing", Signed(incomplete), "1005", "-1.000000"},
      {"an operation measured twice", Signed(repeated), "1005", "-1.000000"},
  };
  for (const Case& c : cases) {
    // Cleared so the response found below belongs to this case only.
    received_.clear();
    ASSERT_FALSE(c.scenario.empty()) << c.name;
    const MessageData* response = Run(Request(c.scenario));
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), c.status) << c.name << "\n" << log_.Dump();
    EXPECT_EQ(Text(response, "score"), c.score) << c.name;
    // The records go out in debug mode only.
    EXPECT_EQ(Text(response, "log"), "<absent>") << c.name;
  }
}

}  // namespace
}  // namespace harness_testing
