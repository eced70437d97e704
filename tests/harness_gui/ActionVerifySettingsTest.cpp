#include <gtest/gtest.h>

#include <wx/gdicmn.h>

#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionVerifySettingsTest = HarnessFixture;

TEST_F(ActionVerifySettingsTest, ScreenSizeMustMatchUnlessSystemInformationIsOff) {
  int width = 0;
  int height = 0;
  wxDisplaySize(&width, &height);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const wxString w = wxString::Format("%d", width);
  const wxString h = wxString::Format("%d", height);
  const wxString narrower = wxString::Format("%d", width - 1);
  const wxString lower = wxString::Format("%d", height - 1);
  struct Case {
    const char* name;
    const wxString* width;  // null: key absent
    const wxString* height;
    const char* nosysinfo;
    const char* status;
  } cases[] = {
      {"same size", &w, &h, nullptr, "0"},
      {"one pixel narrower", &narrower, &h, "false", "1014"},
      {"one pixel lower", &w, &lower, nullptr, "1014"},
      {"no sizes", nullptr, nullptr, nullptr, "1014"},
      {"no sizes, system information off", nullptr, nullptr, "true", "0"},
      {"other size, system information off", &narrower, &lower, "true", "0"},
  };
  for (const Case& c : cases) {
    received_.clear();
    log_.Clear();
    MessageData request(REQUEST_VERIFY_SETTINGS);
    if (c.width != nullptr) request.SetString("originalwidth", *c.width);
    if (c.height != nullptr) request.SetString("originalheight", *c.height);
    if (c.nosysinfo != nullptr) request.SetString("nosysinfo", c.nosysinfo);
    SendToHarness(request);
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_VERIFY_SETTINGS))) << c.name;
    const MessageData* answer = Find(GetResponseId(REQUEST_VERIFY_SETTINGS));
    EXPECT_EQ(Text(answer, "status"), c.status) << c.name;
    EXPECT_EQ(Text(answer, "errormessage"), std::string(c.status) == "0" ? "<absent>" : "Screen resolution mismatch")
        << c.name;
    if (std::string(c.name).find("off") != std::string::npos) {
      EXPECT_TRUE(log_.Contains("Skipping Verify...")) << c.name << log_.Dump();
    } else {
      EXPECT_TRUE(log_.Contains(wxString::Format("SM_CXSCREEN width: %d\tSM_CYSCREEN height: %d", width, height)))
          << c.name << log_.Dump();
    }
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) << c.name;
  }
}

}  // namespace
}  // namespace harness_testing
