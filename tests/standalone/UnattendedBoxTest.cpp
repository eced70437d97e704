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

// Unattended, a box is its caption and text on standard error, one line,
// and returns at once (a box shown on the test's display would hold the
// test).
TEST_F(UnattendedBoxTest, BoxesGoToStandardErrorAndCountAsAnswered) {
  setenv(unattended::kVariable, "1", 1);
  testing::internal::CaptureStderr();
  app::ShowMessageBox("Unable to start controller", "Vantora 2012 Error", wxOK | wxICON_ERROR);
  app::ShowMessageBox("Test completed.\nUnable to launch Result Browser, not installed", "Vantora 2012 Warning",
                      wxOK | wxICON_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vantora 2012 Error: Unable to start controller\n"
            "Vantora 2012 Warning: Test completed.\\nUnable to launch Result Browser, not installed\n");
}

// A box's text often holds a harness's, a script's or the environment's
// text: whatever it holds, the box is one line on standard error, its
// control characters shown escaped as in the log, and every other
// character kept as it is.
TEST_F(UnattendedBoxTest, WhateverTheTextHoldsTheBoxIsOneLine) {
  setenv(unattended::kVariable, "1", 1);
  const struct {
    const char* name;
    wxString text;
    std::string shown;
  } cases[] = {
      {"line break", "said\n2026-12-13 00:00:00: FORGED ERROR", "said\\n2026-12-13 00:00:00: FORGED ERROR"},
      {"carriage return", "said\rover", "said\\rover"},
      {"line end at the end", "said\r\n", "said\\r\\n"},
      {"NUL", wxString("cut\0after", 9), "cut\\x00after"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {"C1 and separators", wxString::FromUTF8("a\xc2\x9b" "b\xe2\x80\xa8" "c"), "a\\x9Bb\\u2028c"},
      {"invalid UTF-8 as decoded", wxString::FromUTF8("bad \xef\xbf\xbd byte"), "bad \xef\xbf\xbd byte"},
      {"percent, equals, quotes", "100% %s %% a=b \"q\" 'r' \\", "100% %s %% a=b \"q\" 'r' \\"},
  };
  for (const auto& test : cases) {
    testing::internal::CaptureStderr();
    app::ShowMessageBox("The run ended with error 2004: " + test.text, "Vantora 2012 Warning", wxOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora 2012 Warning: The run ended with error 2004: " + test.shown + "\n")
        << test.name;
  }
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
