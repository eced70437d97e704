#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/button.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "controller/ui/RetryDialog.h"
#include "tests/support/RunLoop.h"

namespace {

constexpr int kSecondMs = 20;
constexpr int kHung = -7;

// Shows `dialog` modally; `whileShown` runs once the modal loop is running.
// A dialog that does not end by itself within a few seconds is ended with
// kHung, so a fault never leaves a window open.
int ShowDriven(RetryDialog& dialog, std::function<void()> whileShown = nullptr) {
  wxTimer watchdog;
  watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the dialog did not end";
    dialog.EndWithResult(kHung);
  });
  watchdog.StartOnce(5000);
  if (whileShown) dialog.CallAfter(whileShown);
  return dialog.ShowModal();
}

void Press(RetryDialog& dialog, int id) {
  auto* button = wxDynamicCast(dialog.FindWindow(id), wxButton);
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Records the shown text just before each count-down tick is handled.
struct TickRecorder {
  explicit TickRecorder(RetryDialog& dialog) {
    dialog.Bind(
        wxEVT_TIMER,
        [this, &dialog](wxTimerEvent& event) {
          texts.push_back(dialog.GetText());
          event.Skip();
        },
        TIMER_RETRY_COUNTDOWN);
  }
  std::vector<wxString> texts;
};

TEST(RetryDialogTest, CountsDownAndRetriesByItselfOneStepAfterZero) {
  struct Case {
    int seconds;
    std::vector<wxString> shown;
  };
  const std::vector<Case> cases = {
      {3,
       {"Script failed\n\nAutomatic retry in 3 seconds", "Script failed\n\nAutomatic retry in 2 seconds",
        "Script failed\n\nAutomatic retry in 1 second", "Script failed\n\nAutomatic retry in 0 seconds"}},
      {0, {"Script failed\n\nAutomatic retry in 0 seconds"}},
  };
  for (const auto& row : cases) {
    RetryDialog dialog(nullptr, "Vantora 2012", "Script failed", row.seconds, 1);
    dialog.SetSecondLength(kSecondMs);
    EXPECT_EQ(dialog.GetTitle(), "Vantora 2012");
    TickRecorder ticks(dialog);
    EXPECT_EQ(ShowDriven(dialog), DIALOG_RESULT_RETRY) << row.seconds;
    // Wrapping may break the label's lines; the words and numbers stay.
    std::vector<wxString> unwrapped;
    for (wxString text : ticks.texts) {
      text.Replace("\n\nAutomatic", "\x01");
      text.Replace("\n", " ");
      text.Replace("\x01", "\n\nAutomatic");
      unwrapped.push_back(text);
    }
    EXPECT_EQ(unwrapped, row.shown) << row.seconds;
  }
}

TEST(RetryDialogTest, ButtonsCloseBoxAndAbortEndItAtOnceWithoutAnotherTick) {
  struct Case {
    const char* name;
    std::function<void(RetryDialog&)> act;
    int expected;
  };
  const std::vector<Case> cases = {
      {"Retry", [](RetryDialog& d) { Press(d, ID_RETRY_BUTTON); }, DIALOG_RESULT_RETRY},
      {"Cancel", [](RetryDialog& d) { Press(d, ID_RETRY_CANCEL_BUTTON); }, DIALOG_RESULT_CANCEL},
      {"close box", [](RetryDialog& d) { d.Close(); }, DIALOG_RESULT_CANCEL},
      {"controller's abort", [](RetryDialog& d) { d.EndWithResult(DIALOG_RESULT_ABORT); }, DIALOG_RESULT_ABORT},
  };
  for (const auto& row : cases) {
    RetryDialog dialog(nullptr, "Vantora 2012", "Script failed", 120, 1);
    dialog.SetSecondLength(kSecondMs);
    TickRecorder ticks(dialog);
    EXPECT_EQ(ShowDriven(dialog, [&] { row.act(dialog); }), row.expected) << row.name;
    const size_t seen = ticks.texts.size();
    // A count-down still running would tick within a second of its own; the
    // toolkit fires timers in the order of their ends, so a marker ending
    // just after that fires after such a tick.
    struct Marker : wxTimer {
      bool fired = false;
      void Notify() override { fired = true; }
    } marker;
    marker.StartOnce(kSecondMs + 1);
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return marker.fired; })) << row.name;
    EXPECT_EQ(ticks.texts.size(), seen) << row.name << ": a tick came after the end";
    EXPECT_FALSE(dialog.IsShown()) << row.name;
  }
}

// The buttons pressed with the pointer through the X server (XTest), and
// the count-down's own end, while the dialog runs its loop.
TEST(RetryDialogTest, APointerClickOnAButtonEndsItWithThatButtonsResult) {
  const struct {
    int button;
    int expected;
  } cases[] = {{ID_RETRY_BUTTON, DIALOG_RESULT_RETRY}, {ID_RETRY_CANCEL_BUTTON, DIALOG_RESULT_CANCEL}};
  for (const auto& row : cases) {
    // Far from counting down by itself within the watchdog's time.
    RetryDialog dialog(nullptr, "Vantora 2012", "Script failed", 1000, 1);
    dialog.SetSecondLength(kSecondMs);
    wxTimer click;
    click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      wxWindow* button = dialog.FindWindow(row.button);
      if (button == nullptr || !button->IsShownOnScreen()) return;
      click.Stop();
      const wxRect rect = button->GetScreenRect();
      wxUIActionSimulator pointer;
      pointer.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
      pointer.MouseClick();
    });
    click.Start(100);
    EXPECT_EQ(ShowDriven(dialog), row.expected) << row.button;
  }
}

TEST(RetryDialogTest, AbortBeforeTheDialogIsShownChangesNothing) {
  RetryDialog dialog(nullptr, "Vantora 2012", "Script failed", 0, 1);
  dialog.SetSecondLength(kSecondMs);
  EXPECT_FALSE(dialog.IsShown());
  dialog.EndWithResult(DIALOG_RESULT_ABORT);
  EXPECT_EQ(ShowDriven(dialog), DIALOG_RESULT_RETRY);
}

TEST(RetryDialogTest, ErrorTextIsShownLiterallyAmpersandIncluded) {
  RetryDialog dialog(nullptr, "Vantora 2012", "R&D step failed", 5, 1);
  EXPECT_EQ(dialog.GetText(), "R&D step failed\n\nAutomatic retry in 5 seconds");
}

TEST(RetryDialogTest, LongTextIsWrappedAndTheDialogGrowsToFitIt) {
  RetryDialog shortOne(nullptr, "Vantora 2012", "Script failed", 5, 1);
  wxString longText;
  for (int i = 0; i < 60; ++i) longText += "operation timed out ";
  RetryDialog longOne(nullptr, "Vantora 2012", longText, 5, 1);
  EXPECT_GT(longOne.GetSize().GetHeight(), shortOne.GetSize().GetHeight() + 40);
  EXPECT_LT(longOne.GetSize().GetWidth(), 700) << "wrapped at 500 pixels";
}

}  // namespace
