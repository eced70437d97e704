// The main window and its About box as a person at a desktop uses them: with
// the keyboard alone, by dragging, and after modal boxes, each case once on a
// bare X server and once under a real window manager. Keys and pointer go
// through the X server (XTest); positions and pixels are read back from it.
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "controller/Aggregation.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/StandAloneFrame.h"
#include "standalone/wxStaticBitmapTransparent.h"
#include "tests/standalone/ScreenInput.h"
#include "tests/standalone/WindowManager.h"
#include "tests/support/RunLoop.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using namespace std::chrono_literals;
using screen_input::Centre;
using screen_input::ClickAt;
using screen_input::MoveTo;
using screen_input::PixelAt;
using screen_input::Xdo;
using testing_support::RunLoopUntil;

constexpr auto kLong = 60000ms;

void Key(const std::string& key) { Xdo({"key", key}); }

struct Desktop {
  bool manager;
  const char* name;
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

std::string DesktopName(const testing::TestParamInfo<Desktop>& info) { return info.param.name; }

// The main window over the generated sample pictures and a plan of three
// groups (CP required, FA optional, ZZ without its scenario file), on a bare
// X server or under a window manager. Clicks that travel on to the
// application object are recorded there, message boxes in the sink.
class DesktopWindowsTest : public testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    ASSERT_TRUE(folder_.WriteFile("Scenarios/A.xml", "<scenario/>"));
    ASSERT_TRUE(folder_.WriteFile("manager/.keep", ""));
    if (GetParam().manager) {
      manager_ = std::make_unique<WindowManager>(folder_.File("manager"));
      ASSERT_TRUE(manager_->Start()) << "openbox did not take the screen";
    }
    const std::string plan =
        "<aggregation><name>t</name><groups>"
        "<group id=\"CP\" displayname=\"Compression\" required=\"true\" selected=\"true\"/>"
        "<group id=\"FA\" displayname=\"Office\" required=\"false\" selected=\"false\"/>"
        "<group id=\"ZZ\" displayname=\"Missing\" required=\"false\" selected=\"true\"/>"
        "</groups><measure>"
        "<scenario section=\"scripts\" group=\"CP\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
        "<scenario section=\"scripts\" group=\"FA\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
        "<scenario section=\"scripts\" group=\"ZZ\">%BENCHMARK_DIR%/Scenarios/Gone.xml</scenario>"
        "</measure></aggregation>";
    ASSERT_TRUE(plan_.Load(wxString::FromUTF8(plan), "aggregation") && plan_.Parse());
    wxTheApp->Bind(wxEVT_BUTTON, &DesktopWindowsTest::OnAppButton, this);
    frame_ = new StandAloneFrame(plan_);
    frame_->Show();
    run_ = Button(5024);
    ASSERT_NE(run_, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return run_->IsPrepared() && run_->IsShownOnScreen() && Origin() != wxDefaultPosition; },
                             kLong))
        << "the main window is never shown";
  }
  void TearDown() override {
    wxTheApp->Unbind(wxEVT_BUTTON, &DesktopWindowsTest::OnAppButton, this);
    if (frame_ != nullptr) {
      frame_->Hide();
      frame_->CloseAll();
    }
    testing_support::DrainEvents();
    MoveTo(wxPoint(1270, 1010));
    if (manager_) manager_->Stop();
  }

  void OnAppButton(wxCommandEvent& event) { appClicks_.push_back(event.GetId()); }

  wxStaticBitmapTransparent* Button(int id) {
    return dynamic_cast<wxStaticBitmapTransparent*>(frame_->FindWindow(id));
  }
  // Where the X server shows the window's client area.
  wxPoint Origin() const { return screen_input::WindowOrigin("Vantora 2012", getpid()); }
  // A point of the outer panel's picture away from every control.
  wxPoint Background() const { return frame_->ClientToScreen(wxPoint(700, 470)); }
  // Whether the screen shows the focus frame on `button`.
  static bool ShowsFocusFrame(wxStaticBitmapTransparent* button) {
    const wxRect rect = button->GetScreenRect();
    const int inset = wxStaticBitmapTransparent::kFocusInset;
    return PixelAt(wxPoint(rect.x + inset, rect.y + rect.height / 2)) == wxStaticBitmapTransparent::FocusColour() &&
           PixelAt(wxPoint(rect.x + rect.width / 2, rect.GetBottom() - inset)) ==
               wxStaticBitmapTransparent::FocusColour();
  }
  static bool ShowsItsPicture(wxStaticBitmapTransparent* button) {
    const wxImage picture = button->GetBitmap().ConvertToImage();
    const int y = button->GetClientSize().GetHeight() / 2;
    const wxRect rect = button->GetScreenRect();
    return PixelAt(wxPoint(rect.x + 8, rect.y + y)) ==
           wxColour(picture.GetRed(8, y), picture.GetGreen(8, y), picture.GetBlue(8, y));
  }
  // Presses Tab until the keyboard focus rests on `window`; the windows it
  // passed on the way, in order.
  std::vector<wxWindow*> TabTo(wxWindow* window) {
    std::vector<wxWindow*> passed;
    for (int presses = 0; presses < 20 && wxWindow::FindFocus() != window; ++presses) {
      wxWindow* before = wxWindow::FindFocus();
      Key("Tab");
      if (!RunLoopUntil([&] { return wxWindow::FindFocus() != before && wxWindow::FindFocus() != nullptr; }, kLong))
        break;
      passed.push_back(wxWindow::FindFocus());
    }
    return passed;
  }
  // Runs `whileShown` once, from inside its modal loop, when the About box
  // is shown on the screen; false when it never was or did not close again.
  bool WithAboutBox(const std::function<void(wxDialog&)>& whileShown, const std::function<void()>& open) {
    bool done = false;
    bool closed = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (done) return;
      for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog == nullptr || !dialog->IsModal() || dialog->GetTitle() != "About Vantora 2012") continue;
        wxWindow* close = dialog->FindWindow(wxID_CLOSE);
        if (close == nullptr || !close->IsShownOnScreen() ||
            screen_input::WindowOrigin("About Vantora 2012", getpid()) == wxDefaultPosition)
          continue;
        done = true;
        whileShown(*dialog);
      }
    });
    watch.Start(50);
    open();
    const bool shown = RunLoopUntil([&] { return done; }, kLong);
    watch.Stop();
    if (!shown) return false;
    closed = RunLoopUntil([&] {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) return false;
      return true;
    }, kLong);
    return closed;
  }

  testing_support::TempBenchmarkDir folder_;
  std::unique_ptr<WindowManager> manager_;
  Aggregation plan_;
  StandAloneFrame* frame_ = nullptr;
  wxStaticBitmapTransparent* run_ = nullptr;
  std::vector<int> appClicks_;
  struct Box {
    wxString text;
    wxString caption;
  };
  std::vector<Box> boxes_;
  app::ScopedMessageBoxSink sink_{
      [this](const wxString& text, const wxString& caption, long) { boxes_.push_back({text, caption}); }};
};

// Tab goes through the inputs, then the run button, then the side buttons
// from top to bottom; the focused button shows a frame; Space and Return
// press it; Return in the name field presses the run button.
TEST_P(DesktopWindowsTest, KeyboardAloneReachesAndPressesEveryButton) {
  wxTextCtrl* name = frame_->GetProjectField();
  ClickAt(Centre(name->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == name; }, kLong));

  // Return with an empty name: the run button answers with its refusal.
  Key("Return");
  ASSERT_TRUE(RunLoopUntil([&] { return !boxes_.empty(); }, kLong)) << "Return in the name field did nothing";
  EXPECT_EQ(boxes_[0].text, "Invalid project name");
  boxes_.clear();

  const std::vector<wxWindow*> toRun = TabTo(run_);
  ASSERT_EQ(wxWindow::FindFocus(), run_) << "the run button never takes the focus";
  const std::vector<wxWindow*> inputs{frame_->GetScenarioBoxes()[1], frame_->GetIterationsField(),
                                      frame_->GetConditioningBox()};
  for (wxWindow* input : inputs)
    EXPECT_NE(std::find(toRun.begin(), toRun.end(), input), toRun.end())
        << input->GetName() << " is not passed on the way to the run button";
  ASSERT_TRUE(RunLoopUntil([&] { return ShowsFocusFrame(run_); }, kLong)) << "no visible focus on the run button";

  // The side buttons follow, in the order they stand on the screen.
  std::vector<int> order;
  wxWindow* previous = run_;
  for (int step = 0; step < 5; ++step) {
    Key("Tab");
    ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() != previous; }, kLong)) << "step " << step;
    previous = wxWindow::FindFocus();
    order.push_back(previous->GetId());
    auto* button = dynamic_cast<wxStaticBitmapTransparent*>(previous);
    ASSERT_NE(button, nullptr) << "step " << step << ": " << previous->GetName();
    EXPECT_TRUE(RunLoopUntil([&] { return ShowsFocusFrame(button); }, kLong)) << "button " << button->GetId();
  }
  EXPECT_EQ(order, (std::vector<int>{5019, 5020, 5022, 5021, 5023}));
  EXPECT_FALSE(ShowsFocusFrame(run_)) << "the frame stays behind on the run button";
  // Shift+Tab goes back the same way, and Tab from the last button returns
  // to the name field.
  Key("shift+Tab");
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() != previous; }, kLong));
  EXPECT_EQ(wxWindow::FindFocus()->GetId(), 5021);
  Key("Tab");
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == previous; }, kLong));
  Key("Tab");
  EXPECT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == name; }, kLong)) << "Tab from the exit button";
  Key("shift+Tab");
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == previous; }, kLong)) << "Shift+Tab from the name";

  // Space on the exit button presses it: the click travels to the application.
  ASSERT_EQ(wxWindow::FindFocus()->GetId(), 5023);
  Key("space");
  ASSERT_TRUE(RunLoopUntil([&] { return !appClicks_.empty(); }, kLong)) << "Space did not press the exit button";
  EXPECT_EQ(appClicks_, std::vector<int>{5023});

  // A name, then Return in the name field starts the run.
  appClicks_.clear();
  ClickAt(Centre(name->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == name; }, kLong));
  Xdo({"type", "--delay", "20", "Keys"});
  ASSERT_TRUE(RunLoopUntil([&] { return name->GetValue() == "Keys"; }, kLong)) << name->GetValue();
  Key("Return");
  ASSERT_TRUE(RunLoopUntil([&] { return !appClicks_.empty(); }, kLong)) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_EQ(appClicks_, std::vector<int>{5024});
}

// The About box opens from the keyboard and closes with Escape, and with
// its own button, also where no window manager gives it a close box.
TEST_P(DesktopWindowsTest, AboutClosesWithEscapeAndWithItsOwnButton) {
  wxStaticBitmapTransparent* about = Button(5022);
  ClickAt(Centre(frame_->GetProjectField()->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == frame_->GetProjectField(); }, kLong));
  TabTo(about);
  ASSERT_EQ(wxWindow::FindFocus(), about);

  EXPECT_TRUE(WithAboutBox(
      [](wxDialog& dialog) {
        // Keys go where the pointer is when nothing manages the focus.
        MoveTo(Centre(dialog.GetScreenRect()));
        Key("Escape");
      },
      [] { Key("Return"); }))
      << "Return did not open the About box, or Escape did not close it";

  EXPECT_TRUE(WithAboutBox([](wxDialog& dialog) { ClickAt(Centre(dialog.FindWindow(wxID_CLOSE)->GetScreenRect())); },
                           [&] { ClickAt(Centre(about->GetScreenRect())); }))
      << "its Close button did not close it";

  // The button that opened it shows its normal picture: the pointer is
  // over the dialog's button, not over it.
  using State = wxStaticBitmapTransparent::State;
  MoveTo(Background());
  EXPECT_TRUE(RunLoopUntil([&] { return about->GetState() == State::kNormal && ShowsItsPicture(about); }, kLong))
      << "the About button stays in its hover picture";
}

// A picture button shows its normal picture whenever the pointer is not
// over it, also when a modal box it opened took the pointer away.
TEST_P(DesktopWindowsTest, ButtonLeftForAModalBoxReturnsToItsNormalPicture) {
  using State = wxStaticBitmapTransparent::State;
  wxStaticBitmapTransparent* about = Button(5022);
  MoveTo(Centre(about->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return about->GetState() == State::kHover; }, kLong));
  ASSERT_TRUE(WithAboutBox([](wxDialog& dialog) { ClickAt(Centre(dialog.FindWindow(wxID_CLOSE)->GetScreenRect())); },
                           [&] { Xdo({"click", "1"}); }));
  // The Close button stands away from the About button.
  ASSERT_FALSE(about->GetScreenRect().Contains(wxGetMousePosition()));
  EXPECT_TRUE(RunLoopUntil([&] { return about->GetState() == State::kNormal && ShowsItsPicture(about); }, kLong))
      << "still in its hover picture after the box";
}

// Dragging the background moves the window by exactly the pointer's
// movement, a single pixel included; read back from the X server.
TEST_P(DesktopWindowsTest, DragMovesTheWindowByExactlyThePointersMovement) {
  const wxPoint startOnScreen = Origin();
  const wxPoint press = Background();
  MoveTo(press);
  Xdo({"mousedown", "1"});
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::GetCapture() == frame_; }, kLong)) << "no drag started";
  for (const wxPoint step : {wxPoint(1, 1), wxPoint(-100, -100), wxPoint(-37, 23), wxPoint(0, 0)}) {
    MoveTo(press + step);
    wxPoint shown;
    EXPECT_TRUE(RunLoopUntil([&] {
      shown = Origin();
      return shown == startOnScreen + step;
    }, kLong)) << "a drag by " << step.x << "," << step.y << " moved the window by " << shown.x - startOnScreen.x
               << "," << shown.y - startOnScreen.y;
  }
  Xdo({"mouseup", "1"});
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::GetCapture() == nullptr; }, kLong));
  ASSERT_TRUE(screen_input::HandleInputSoFar());
  EXPECT_EQ(Origin(), startOnScreen) << "the window moved after the release";
}

// Help, from F1 and from its button, shows a box when the page cannot be
// opened, as the configuration and result buttons do.
TEST_P(DesktopWindowsTest, HelpThatCannotOpenItsPageSaysSo) {
  const struct {
    const char* name;
    std::function<void()> press;
  } cases[] = {
      {"F1",
       [&] {
         MoveTo(Background());
         Key("F1");
       }},
      {"help button", [&] { ClickAt(Centre(Button(5021)->GetScreenRect())); }},
  };
  for (const auto& row : cases) {
    boxes_.clear();
    row.press();
    ASSERT_TRUE(RunLoopUntil([&] { return !boxes_.empty(); }, kLong)) << row.name << ": nothing shown";
    EXPECT_EQ(boxes_[0].caption, "Vantora 2012 Error") << row.name;
    EXPECT_TRUE(boxes_[0].text.StartsWith("Unable to open the help page")) << row.name << ": " << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.Find("index.html"), wxNOT_FOUND) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindowsTest,
                         testing::Values(Desktop{false, "BareXServer"}, Desktop{true, "WindowManager"}), DesktopName);

}  // namespace
