/*
 * Tests the system-description request against a scripted library that answers a report file and
 * records its calls. Describe sends the request with optional nosysinfo and debug keys, waits for
 * the answer and then for the harness to go idle, and returns the answer, so the input-block calls
 * are complete when it returns. The cases check when the library is called, the shape of the
 * returned sysinfo document, and the answer to a report that is not valid XML.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/Xml2Document.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

// The harness loads siw.so from the test program's folder, where the build
// put the scripted stand-in: it answers the report file named by
// SIW_SCRIPTED_REPORT and records its calls in SIW_SCRIPTED_CALLS.
class ActionGetSystemDescriptionTest : public HarnessFixture {
 protected:
  // Each test points the call log at its own folder and starts with no report, so no earlier
  // report is used.
  ActionGetSystemDescriptionTest() {
    setenv("SIW_SCRIPTED_CALLS", benchmarkDir_.File("calls.txt").c_str(), 1);
    unsetenv("SIW_SCRIPTED_REPORT");
  }
  // Both variables are process-wide, so they are removed before later tests run.
  ~ActionGetSystemDescriptionTest() override {
    unsetenv("SIW_SCRIPTED_CALLS");
    unsetenv("SIW_SCRIPTED_REPORT");
  }

  void SetReport(const std::string& text) {
    ASSERT_TRUE(benchmarkDir_.WriteFile("report.xml", text));
    setenv("SIW_SCRIPTED_REPORT", benchmarkDir_.File("report.xml").c_str(), 1);
  }

  const MessageData* Describe(const char* nosysinfo, const char* debug) {
    received_.clear();
    blocker_.calls.clear();
    MessageData request(REQUEST_SYSTEM_INFO);
    if (nosysinfo != nullptr) request.SetString("nosysinfo", nosysinfo);
    if (debug != nullptr) request.SetString("debug", debug);
    SendToHarness(request);
    // Returns null when no answer arrives within the limit given here.
    if (!WaitForRecord(GetResponseId(REQUEST_SYSTEM_INFO), 10000)) return nullptr;
    // Waiting until idle lets the release of input be recorded before the caller counts blocker
    // calls.
    EXPECT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); }));
    return Find(GetResponseId(REQUEST_SYSTEM_INFO));
  }
};

TEST_F(ActionGetSystemDescriptionTest, OnlyBothFlagsTogetherAskForTheEmptyDescription) {
  SetReport("<report Title=\"SIW 1.1.20120323\"><hardware/></report>");
  struct Case {
    const char* name;
    const char* nosysinfo;  // null: key absent
    const char* debug;
    bool full;
  } cases[] = {
      {"nosysinfo in debug mode", "true", "true", false},
      {"nosysinfo outside debug mode", "true", "false", true},
      {"debug alone", "false", "true", true},
      {"no keys", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    // Removing the call log makes its emptiness below speak for this case alone.
    std::remove(benchmarkDir_.File("calls.txt").c_str());
    const MessageData* answer = Describe(c.nosysinfo, c.debug);
    ASSERT_NE(answer, nullptr) << c.name << log_.Dump();
    EXPECT_EQ(Text(answer, "status"), "0") << c.name;
    EXPECT_FALSE(answer->HasKey("errormessage")) << c.name;
    Xml2Document description;
    ASSERT_TRUE(description.LoadString(wxString::FromUTF8(Text(answer, "doc")), false)) << c.name;
    EXPECT_EQ(description.GetRoot().GetName(), "sysinfo") << c.name;
    // The empty description has no report node, so its Title reads as empty.
    EXPECT_EQ(description.FindNode("/sysinfo/report").GetProp("Title"), c.full ? "SIW 1.1.20120323" : "") << c.name;
    EXPECT_EQ(description.FindNode("/sysinfo/additional").IsValid(), c.full) << c.name;
    // Full means a report and an additional child; empty means a bare sysinfo root, and the
    // library is never called.
    EXPECT_EQ(description.GetRoot().GetChildCount(), c.full ? 2 : 0) << c.name;
    EXPECT_EQ(benchmarkDir_.ReadFile("calls.txt").empty(), !c.full) << c.name;
    // Input is blocked while the worker describes and released on completion,
    // both carried out on the main thread.
    ASSERT_EQ(blocker_.calls.size(), 2u) << c.name;
    EXPECT_TRUE(blocker_.calls[0].on) << c.name;
    EXPECT_FALSE(blocker_.calls[1].on) << c.name;
    EXPECT_TRUE(blocker_.AllOnMainThread()) << c.name;
  }
}

TEST_F(ActionGetSystemDescriptionTest, ReportThatIsNoDocumentAnswersStatusOneWhyAndNoDocument) {
  // The hardware element is never closed, so the report does not parse.
  SetReport("<report Title=\"SIW 1.1.20120323\"><hardware>");
  const MessageData* answer = Describe("false", "false");
  ASSERT_NE(answer, nullptr) << log_.Dump();
  EXPECT_EQ(Text(answer, "status"), "1");
  // The run's error then names the library instead of an unknown code.
  const std::string why = Text(answer, "errormessage");
  EXPECT_NE(why.find("The system description library /"), std::string::npos) << why;
  EXPECT_NE(why.find("/siw.so returned a report that is not a valid document"), std::string::npos) << why;
  EXPECT_TRUE(log_.Contains("ActionGetSystemDescription::GetSysDesc: " + why)) << log_.Dump();
  EXPECT_EQ(Text(answer, "doc"), "");
  EXPECT_TRUE(log_.Contains("SysDesController::QuerySysDesc: system description returned invalid results"))
      << log_.Dump();
  // Input is still blocked and released when the report fails.
  EXPECT_EQ(blocker_.calls.size(), 2u);
}

}  // namespace
}  // namespace harness_testing
