// The About box and the progress display at the display scales a person
// may set (GDK_DPI_SCALE), over the generated sample pictures: every text is
// shown whole within its control and its window; and the progress display
// stands in the work area, clear of a tray at the top right, whether the
// screen's panel is reserved by a window manager or by the desktop's own
// settings.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include "controller/ResultsFile.h"
#include "controller/ui/HUD.h"
#include "controller/ui/wxStaticTextClipped.h"
#include "standalone/AboutDialog.h"
#include "tests/standalone/DisplayScale.h"
#include "tests/standalone/ScreenInput.h"
#include "tests/standalone/TrayHost.h"
#include "tests/standalone/WindowManager.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RunLoop.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

// Xlib comes last: its macros clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using testing_support::RunLoopUntil;

constexpr auto kLong = 60000ms;

// A window that goes away with the test.
template <typename Window>
struct Owned {
  explicit Owned(Window* owned) : window(owned) {}
  ~Owned() {
    window->Destroy();
    testing_support::DrainEvents();
  }
  Window* operator->() const { return window; }
  Window* window;
};

class DisplayScaleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path())); }

  // Whether `text` is shown whole in `label`: its measure within the
  // label's size, and the label within `window`'s client area.
  static testing::AssertionResult ShowsWhole(const wxStaticText& label, const wxString& text, const wxWindow& window) {
    const wxSize extent = label.GetTextExtent(text);
    const wxRect shown(label.GetPosition(), label.GetSize());
    if (extent.GetWidth() > shown.width || extent.GetHeight() > shown.height)
      return testing::AssertionFailure() << "\"" << text << "\" needs " << extent.GetWidth() << "x"
                                         << extent.GetHeight() << ", its label is " << shown.width << "x"
                                         << shown.height;
    if (!wxRect(window.GetClientSize()).Contains(wxRect(shown.GetPosition(), extent)))
      return testing::AssertionFailure() << "\"" << text << "\" at " << shown.x << "," << shown.y
                                         << " reaches beyond the window's " << window.GetClientSize().GetWidth()
                                         << "x" << window.GetClientSize().GetHeight();
    return testing::AssertionSuccess();
  }

  testing_support::TempBenchmarkDir folder_;
};

// The About box's version and notice lines, as a person opens the box; at
// scale 1 it keeps its fixed size, whatever size its caller asks for.
TEST_F(DisplayScaleTest, AboutLinesAreShownWholeAtEveryScale) {
  if (!display_scale::IsInside()) {
    display_scale::RunCaseAtScales();
    return;
  }
  const std::string scale = display_scale::Current();
  Owned<AboutDialog> about(new AboutDialog(nullptr, wxID_ANY, "About Vantora 2012", wxDefaultPosition,
                                           wxSize(682, 565)));
  about->Show();
  ASSERT_TRUE(RunLoopUntil([&] { return about->IsShownOnScreen(); }, kLong));
  testing_support::DrainEvents();
  std::vector<wxString> lines;
  for (wxWindow* child : about->GetChildren()) {
    const auto* line = dynamic_cast<const wxStaticText*>(child);
    if (line == nullptr) continue;
    lines.push_back(line->GetLabel());
    EXPECT_TRUE(ShowsWhole(*line, line->GetLabel(), *about.window)) << "scale " << scale;
  }
  const std::vector<wxString> expected{"Version 1.0.2.128 (64 bit)", "Copyright (C) 2012 Tovix. All rights reserved."};
  EXPECT_EQ(lines, expected) << "scale " << scale;
  // The picture stays whole below them, and the box keeps its size where
  // the texts fit in it.
  const wxWindow* picture = about->FindWindow("panel");
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->GetSize().GetWidth(), 536) << "scale " << scale;
  EXPECT_GE(picture->GetSize().GetHeight(), 260) << "scale " << scale;
  EXPECT_TRUE(wxRect(about->GetClientSize()).Contains(wxRect(picture->GetPosition(), wxSize(536, 260))))
      << "scale " << scale;
  if (scale == "1") {
    EXPECT_EQ(about->GetSize(), wxSize(550, 560));
  }
}

// The progress display's values as a run sets them, the first before the
// display was ever shown, then a retried scenario and longer names; the
// version and the iteration beside them; and the window's outline, which
// covers the whole window.
TEST_F(DisplayScaleTest, ProgressDisplayTextsAreShownWholeAtEveryScale) {
  if (!display_scale::IsInside()) {
    display_scale::RunCaseAtScales();
    return;
  }
  const std::string scale = display_scale::Current();
  Owned<HUD> hud(new HUD(nullptr));
  hud->SetSlideTime(20);
  const struct {
    const char* name;
    const char* project;
    const char* scenario;
    const char* status;
  } cases[] = {
      {"the start of the first run", "Kbd", " ", "Starting test..."},
      {"a retried scenario", "Kbd", "Sort (1 retry)", "Sorting records"},
      {"longer names", "Office laptop 3", "Compression (2 retries)", "Compressing files"},
  };
  bool shown = false;
  for (const auto& row : cases) {
    hud->SetProject(row.project);
    hud->SetScenario(row.scenario);
    hud->SetStatus(row.status);
    hud->SetIteration(1, 3, true);
    if (!shown) {
      hud->Show(true);
      ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding() && hud->IsShownOnScreen(); }, kLong));
      shown = true;
    }
    testing_support::DrainEvents();
    const struct {
      const wxStaticTextClipped* label;
      const char* text;
    } values[] = {{hud->GetProjectLabel(), row.project},
                  {hud->GetScenarioLabel(), row.scenario},
                  {hud->GetStatusLabel(), row.status}};
    for (const auto& value : values) {
      EXPECT_EQ(value.label->GetShownText(), value.text) << row.name << ", scale " << scale;
      EXPECT_TRUE(ShowsWhole(*value.label, value.text, *hud.window)) << row.name << ", scale " << scale;
    }
    int small = 0;
    for (wxWindow* child : hud->GetChildren()) {
      const auto* text = dynamic_cast<const wxStaticText*>(child);
      if (text == nullptr || dynamic_cast<const wxStaticTextClipped*>(child) != nullptr) continue;
      const wxString label = text->GetLabel();
      if (label != "1.0.2.128 (64 bit)" && label != "1/3 (debug)") continue;
      ++small;
      EXPECT_TRUE(ShowsWhole(*text, label, *hud.window)) << row.name << ", scale " << scale;
    }
    EXPECT_EQ(small, 2) << "the version and the iteration, " << row.name;
  }
  if (scale == "1") {
    EXPECT_EQ(hud->GetSize().GetWidth(), HUD::kWidth);
  }
  // Near the window's lower right corner the screen shows the window's
  // grey (through its transparency), not the bare black screen behind it.
  const wxRect rect = hud->GetScreenRect();
  const wxColour corner = screen_input::PixelAt(wxPoint(rect.GetRight() - 40, rect.GetBottom() - 3));
  EXPECT_GE(corner.Red(), HUD::kBackgroundRed * 3 / 4) << "scale " << scale << ": "
                                                       << corner.GetAsString(wxC2S_CSS_SYNTAX);
}

// Where the screen's work area comes from.
struct Desktop {
  const char* name;
  bool manager;     // openbox reserves the tray's strip
  wxRect workArea;  // otherwise: as a manager of the test's own announces it
  wxPoint tray;     // where the tray stands
};

// A desktop whose manager announces the work area on the root window, as
// the desktop conventions have it, and leaves windows where they ask to
// stand: unlike openbox, it keeps no window out of a panel's strip.
class AnnouncedWorkArea {
 public:
  explicit AnnouncedWorkArea(const wxRect& area) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    const Window root = DefaultRootWindow(display_);
    check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    const long checkId = static_cast<long>(check_);
    for (Window window : {root, check_})
      XChangeProperty(display_, window, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&checkId), 1);
    const long supported[2] = {static_cast<long>(Intern("_NET_WORKAREA")),
                               static_cast<long>(Intern("_NET_CURRENT_DESKTOP"))};
    XChangeProperty(display_, root, Intern("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    const long desktop = 0;
    XChangeProperty(display_, root, Intern("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    const long workArea[4] = {area.x, area.y, area.width, area.height};
    XChangeProperty(display_, root, Intern("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(workArea), 4);
    XSync(display_, False);
  }
  ~AnnouncedWorkArea() {
    if (display_ == nullptr) return;
    const Window root = DefaultRootWindow(display_);
    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_CURRENT_DESKTOP", "_NET_WORKAREA"})
      XDeleteProperty(display_, root, Atom(name));
    XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
  }
  AnnouncedWorkArea(const AnnouncedWorkArea&) = delete;
  AnnouncedWorkArea& operator=(const AnnouncedWorkArea&) = delete;

 private:
  Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

  Display* display_;
  Window check_ = 0;
};

// The progress display slides into the top right corner of the work area and
// stays there: clear of the tray, whose icon the pointer can still reach.
TEST_F(DisplayScaleTest, ProgressDisplayStandsInTheWorkAreaClearOfTheTray) {
  const Desktop desktops[] = {
      {"openbox and a panel at the top", true, wxRect(), wxPoint(1184, 0)},
      {"a manager that only announces a panel at the top", false, wxRect(0, 24, 1280, 1000), wxPoint(1184, 0)},
      {"a manager that only announces a panel at the right", false, wxRect(0, 0, 1184, 1024), wxPoint(1184, 0)},
  };
  for (const auto& desktop : desktops) {
    SCOPED_TRACE(desktop.name);
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<AnnouncedWorkArea> announced;
    if (desktop.manager) {
      ASSERT_TRUE(folder_.WriteFile("manager/.keep", ""));
      manager = std::make_unique<WindowManager>(folder_.File("manager"));
      ASSERT_TRUE(manager->Start()) << "openbox did not take the screen";
    } else {
      announced = std::make_unique<AnnouncedWorkArea>(desktop.workArea);
    }
    TrayHost tray(desktop.tray, desktop.manager);
    ASSERT_TRUE(tray.IsReady());
    const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
    wxRect area;
    ASSERT_TRUE(RunLoopUntil([&] {
      tray.Pump();
      area = wxDisplay(0u).GetClientArea();
      return area != screen;
    }, kLong)) << "the work area never left out the tray";
    if (!desktop.manager) {
      EXPECT_EQ(area, desktop.workArea);
    }
    ASSERT_FALSE(area.Intersects(tray.Rect())) << "the work area holds the tray";

    {
      // At its own pace, which leaves a window manager time for each move.
      Owned<HUD> hud(new HUD(nullptr));
      hud->Show(true);
      ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding() && hud->IsShownOnScreen(); }, kLong));
      wxRect shown;
      // As the X server shows it, once the window manager has placed it
      // and has had time for every move.
      RunLoopUntil([&] {
        shown = screen_input::WindowRect("Vantora 2012 HUD", getpid());
        return area.Contains(shown);
      }, kLong);
      EXPECT_TRUE(area.Contains(shown)) << "shown at " << shown.x << "," << shown.y << " " << shown.width << "x"
                                        << shown.height << ", work area " << area.x << "," << area.y << " "
                                        << area.width << "x" << area.height;
      EXPECT_EQ(shown.GetRight(), area.GetRight()) << "flush with the work area's right edge";
      EXPECT_EQ(shown.GetTop(), area.GetTop()) << "flush with the work area's top edge";
      EXPECT_FALSE(shown.Intersects(tray.Rect())) << "the display covers the tray";
      EXPECT_FALSE(shown.Contains(tray.IconCentre(0))) << "the tray's icon is out of the pointer's reach";
      hud->SlideOut();
      EXPECT_TRUE(RunLoopUntil([&] { return !hud->IsShown(); }, kLong)) << "it never slid out";
    }
    if (manager) manager->Stop();
  }
}

// The built program at a display scale of 1.5 under a desktop with a panel
// and its tray at the top right: during a run a person reaches the tray's
// icon with the pointer, opens its menu and stops the run there.
TEST_F(DisplayScaleTest, AtAScaledDisplayTheTraysStopIsReachableDuringARun) {
  const std::string program = folder_.File("program");
  ASSERT_TRUE(testing_support::InstallProgramFolder(
      program, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
  // The measured script waits for a file the test never writes: the run
  // goes on until it is stopped.
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path(), "never-written"));
  const std::string quick = testing_support::kQuickScenario;
  ASSERT_TRUE(testing_support::WriteShortPlan("<scenario section=\"initialize\" group=\"DA\">" + quick +
                                              "</scenario><checkpoint/><iteration><scenario section=\"scripts\" "
                                              "group=\"DA\">" + quick + "</scenario></iteration>"));
  const wxRect workArea(0, 24, 1280, 1000);
  AnnouncedWorkArea announced(workArea);
  TrayHost tray(wxPoint(1184, 0));
  ASSERT_TRUE(tray.IsReady());

  testing_support::ChildProgram run;
  ASSERT_TRUE(run.Start({{program + "/Vantora 2012", "-p", "Scaled", "-i", "1", "-n", "-v"},
                         {"GDK_DPI_SCALE=1.5"},
                         folder_.File("program-output")}));
  const auto output = [&] { return folder_.ReadFile("program-output"); };
  const auto waitFor = [&](const std::function<bool()>& done) {
    return RunLoopUntil([&] {
      tray.Pump();
      return done() || run.Ended();
    }, kLong) && !run.Ended();
  };
  wxRect hud;
  ASSERT_TRUE(waitFor([&] {
    hud = screen_input::WindowRect("Vantora 2012 HUD", run.Pid());
    return hud.width > 0 && hud.y >= 0;
  })) << "no progress display\n" << output();
  ASSERT_TRUE(waitFor([&] { return tray.IconCount() > 0; })) << "the tray icon never docked\n" << output();

  // A right click on the icon opens its menu; one that has only just
  // docked may miss the first, and the display may still be sliding in.
  wxRect menu;
  int polls = 0;
  ASSERT_TRUE(waitFor([&] {
    menu = tray.ShownPopupMenu();
    if (!menu.IsEmpty()) return true;
    if (polls++ % 50 == 0) {
      screen_input::MoveTo(tray.IconCentre(0));
      screen_input::Xdo({"click", "3"});
    }
    return false;
  })) << "no tray menu: the progress display stands at " << hud.x << "," << hud.y << " " << hud.width << "x"
      << hud.height << "\n" << output();
  hud = screen_input::WindowRect("Vantora 2012 HUD", run.Pid());
  EXPECT_TRUE(workArea.Contains(hud)) << hud.x << "," << hud.y << " " << hud.width << "x" << hud.height;
  screen_input::ClickAt(wxPoint(menu.x + menu.width / 2, menu.y + menu.height / 2));

  // The run ends as cancelled by the user; the reboot that follows is only
  // recorded, and the program is ended with the test.
  const auto resultsFile = [&] {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder_.File("Results"), error), end; !error && it != end;
         it.increment(error))
      if (it->path().extension() == ".fdr") return it->path().string();
    return std::string();
  };
  ResultsFile results;
  ASSERT_TRUE(RunLoopUntil([&] {
    tray.Pump();
    return results.Read(wxString::FromUTF8(resultsFile()), true) && results.GetErrorCode() != 0;
  }, kLong)) << output();
  EXPECT_EQ(results.GetErrorCode(), 2012) << output();
}

}  // namespace
