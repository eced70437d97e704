#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "common/UnattendedBoxes.h"
#include "standalone/MessageBoxSink.h"

namespace {

// Sets or clears VANTORA_UNATTENDED for one test.
class UnattendedBoxTest : public testing::Test {
 protected:
  void TearDown() override { unsetenv(unattended::kVariable); }
};

// Unattended, a box is its caption and text on standard error and returns
// at once (a box shown on the test's display would hold the test).
TEST_F(UnattendedBoxTest, BoxesGoToStandardErrorAndCountAsAnswered) {
  setenv(unattended::kVariable, "1", 1);
  testing::internal::CaptureStderr();
  app::ShowMessageBox("Unable to start controller", "Vantora 2012 Error", wxOK | wxICON_ERROR);
  app::ShowMessageBox("Test completed.\nUnable to launch Result Browser, not installed", "Vantora 2012 Warning",
                      wxOK | wxICON_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vantora 2012 Error: Unable to start controller\n"
            "Vantora 2012 Warning: Test completed.\nUnable to launch Result Browser, not installed\n");
}

// Only a value other than "" and "0" switches it on, and a sink a test
// installs still takes the boxes first.
TEST_F(UnattendedBoxTest, OnlyASetValueSwitchesItOnAndASinkComesFirst) {
  const struct {
    const char* value;  // null: unset
    bool on;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      unsetenv(unattended::kVariable);
    } else {
      setenv(unattended::kVariable, c.value, 1);
    }
    EXPECT_EQ(unattended::IsOn(), c.on) << (c.value == nullptr ? "unset" : c.value);
  }
  setenv(unattended::kVariable, "1", 1);
  std::string seen;
  app::ScopedMessageBoxSink sink([&seen](const wxString& text, const wxString& caption, long) {
    seen = std::string((caption + "|" + text).utf8_str());
  });
  testing::internal::CaptureStderr();
  app::ShowMessageBox("text", "caption", wxOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(seen, "caption|text");
}

}  // namespace
