// The main window, the About box and the progress display at the display
// scales a person may set (GDK_DPI_SCALE), over the generated sample
// pictures: every text is shown whole within its control and its window; and
// the progress display stands in the work area, clear of a tray at the top
// right, whether the screen's panel is reserved by a window manager or by the
// desktop's own settings.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controller/Aggregation.h"
#include "controller/ResultsFile.h"
#include "controller/ui/HUD.h"
#include "controller/ui/wxStaticTextClipped.h"
#include "standalone/AboutDialog.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/StandAloneFrame.h"
#include "standalone/wxImagePanel.h"
#include "standalone/wxStaticBitmapTransparent.h"
#include "standalone/wxStaticTextTransparent.h"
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
using testing_support::Owned;
using testing_support::RunLoopUntil;

constexpr auto kLong = 60000ms;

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

// Every window below `parent` that is shown.
void CollectShown(wxWindow* parent, std::vector<wxWindow*>& windows) {
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown()) continue;
    windows.push_back(child);
    CollectShown(child, windows);
  }
}

std::string Describe(const wxWindow& window) {
  return (window.GetName() + " '" + window.GetLabel() + "'").utf8_string();
}

std::string Describe(const wxRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
         std::to_string(rect.height);
}

// What `window` needs: for a text field, its line of text in its font with
// room for the field's frame around it (the toolkit's own measure of a field
// changes with the size the field was given); for any other, the size it
// asks for.
wxSize Needs(const wxWindow& window) {
  if (dynamic_cast<const wxTextCtrl*>(&window) == nullptr && dynamic_cast<const wxSpinCtrl*>(&window) == nullptr)
    return window.GetBestSize();
  return wxSize(0, window.GetTextExtent("Office laptop 3").GetHeight() + 8);
}

// Whether `window` has the room it needs and lies inside its parent's
// client area.
testing::AssertionResult HasItsRoom(const wxWindow& window) {
  const wxSize best = Needs(window);
  const wxRect rect = window.GetRect();
  if (rect.width < best.GetWidth() || rect.height < best.GetHeight())
    return testing::AssertionFailure() << Describe(window) << " needs " << best.GetWidth() << "x"
                                       << best.GetHeight() << ", has " << Describe(rect);
  const wxSize room = window.GetParent()->GetClientSize();
  if (!wxRect(room).Contains(rect))
    return testing::AssertionFailure() << Describe(window) << " at " << Describe(rect)
                                       << " reaches beyond its parent's " << room.GetWidth() << "x"
                                       << room.GetHeight();
  return testing::AssertionSuccess();
}

// Whether the text that `window` draws itself (a label, or the caption of a
// button without pictures) lies whole within it.
testing::AssertionResult DrawsItsTextWhole(const wxWindow& window, int textX, bool centred) {
  const wxSize extent = window.GetTextExtent(window.GetLabel());
  const wxSize size = window.GetClientSize();
  const int x = centred ? (size.GetWidth() - extent.GetWidth()) / 2 : textX;
  if (x < 0 || x + extent.GetWidth() > size.GetWidth() || extent.GetHeight() > size.GetHeight())
    return testing::AssertionFailure() << Describe(window) << " draws its text of " << extent.GetWidth() << "x"
                                       << extent.GetHeight() << " at x " << x << " in " << size.GetWidth()
                                       << "x" << size.GetHeight();
  return testing::AssertionSuccess();
}

// The main window as a person first sees it, over a plan of its groups,
// with the sample pictures or without any: every label, the version, every
// field and check box and every button has the room its font asks for,
// inside its parent and the window, none over another; the labels stand out
// from what is behind them. At scale 1 the window keeps the picture's size
// and the inputs their place on it.
TEST_F(DisplayScaleTest, MainWindowTextsAreShownWholeAtEveryScale) {
  if (!display_scale::IsInside()) {
    display_scale::RunCaseAtScales();
    return;
  }
  const std::string scale = display_scale::Current();
  const struct {
    const char* name;
    std::vector<const char*> groups;
    bool pictures;
  } cases[] = {
      {"the sample plan", {"Compression", "Development", "Data handling"}, true},
      {"eight groups",
       {"Compression", "Development", "Data handling", "Office work", "Web browsing", "Media editing",
        "Video playback", "Photo library"},
       true},
      {"eight groups without pictures",
       {"Compression", "Development", "Data handling", "Office work", "Web browsing", "Media editing",
        "Video playback", "Photo library"},
       false},
  };
  ASSERT_TRUE(folder_.WriteFile("Scenarios/A.xml", "<scenario/>"));
  std::vector<wxString> boxes;
  app::ScopedMessageBoxSink sink([&](const wxString& text, const wxString&, long) { boxes.push_back(text); });
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.name) + ", scale " + scale);
    if (!row.pictures) std::filesystem::remove_all(folder_.File("Images"));
    std::string plan = "<aggregation><name>t</name><groups>";
    std::string measure;
    for (size_t index = 0; index < row.groups.size(); ++index) {
      const std::string id = "G" + std::to_string(index);
      plan += "<group id=\"" + id + "\" displayname=\"" + row.groups[index] +
              "\" required=\"false\" selected=\"true\"/>";
      measure += "<scenario section=\"scripts\" group=\"" + id + "\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>";
    }
    plan += "</groups><measure>" + measure + "</measure></aggregation>";
    Aggregation aggregation;
    ASSERT_TRUE(aggregation.Load(wxString::FromUTF8(plan), "aggregation") && aggregation.Parse());

    auto* frame = new StandAloneFrame(aggregation);
    frame->Move(0, 0);
    frame->Show();
    auto* run = dynamic_cast<wxStaticBitmapTransparent*>(frame->FindWindow(5024));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return run->IsShownOnScreen() && run->IsPrepared(); }, kLong));
    testing_support::DrainEvents();

    std::vector<wxWindow*> windows;
    CollectShown(frame, windows);
    const wxRect client(frame->GetClientAreaOrigin() + frame->GetScreenPosition(), frame->GetClientSize());
    int labels = 0;
    int inputs = 0;
    int buttons = 0;
    for (wxWindow* window : windows) {
      EXPECT_TRUE(HasItsRoom(*window));
      EXPECT_TRUE(client.Contains(window->GetScreenRect()))
          << Describe(*window) << " at " << Describe(window->GetScreenRect()) << " reaches beyond the window at "
          << Describe(client);
      for (wxWindow* other : windows) {
        if (other != window && other->GetParent() == window->GetParent()) {
          EXPECT_FALSE(window->GetRect().Intersects(other->GetRect()))
              << Describe(*window) << " overlaps " << Describe(*other);
        }
      }
      if (const auto* label = dynamic_cast<wxStaticTextTransparent*>(window)) {
        ++labels;
        EXPECT_TRUE(DrawsItsTextWhole(*label, label->GetTextX(), false));
        // Legible over whatever is behind it, once it is painted.
        double contrast = 0;
        EXPECT_TRUE(RunLoopUntil([&] {
          contrast = screen_input::TextContrast(screen_input::Grab(label->GetScreenRect()));
          return contrast >= 4.5;
        }, kLong)) << Describe(*label) << ": contrast " << contrast;
      } else if (const auto* button = dynamic_cast<wxStaticBitmapTransparent*>(window)) {
        ++buttons;
        if (!button->GetBitmap().IsOk()) {
          EXPECT_TRUE(DrawsItsTextWhole(*button, 0, true));
        }
      } else if (dynamic_cast<wxTextCtrl*>(window) != nullptr || dynamic_cast<wxSpinCtrl*>(window) != nullptr ||
                 dynamic_cast<wxCheckBox*>(window) != nullptr) {
        ++inputs;
      }
    }
    EXPECT_EQ(labels, 1 + 4 + static_cast<int>(row.groups.size())) << "version, four input labels, the groups";
    EXPECT_EQ(inputs, 3 + static_cast<int>(row.groups.size())) << "name, iterations, conditioning, the groups";
    EXPECT_EQ(buttons, 6);
    // Where the texts fit, the window is the picture and the inputs stand
    // on its card, as they were drawn for; where they need more, the window
    // grows as one picture, the inputs on the same place of their card.
    const wxRect card = frame->GetProjectField()->GetParent()->GetRect();
    if (scale == "1" && row.pictures) {
      EXPECT_EQ(frame->GetClientSize(), wxSize(780, 540));
      EXPECT_EQ(card, wxRect(20, 125, 445, 272)) << Describe(card);
    } else if (row.pictures) {
      const double grown = frame->GetClientSize().GetWidth() / 780.0;
      EXPECT_GT(grown, 1.0);
      EXPECT_NEAR(frame->GetClientSize().GetHeight(), 540 * grown, 1.0);
      EXPECT_NEAR(card.x, 20 * grown, 1.0) << Describe(card);
      EXPECT_NEAR(card.y, 125 * grown, 1.0) << Describe(card);
      EXPECT_LE(card.GetRight(), std::lround(465 * grown)) << Describe(card);
      EXPECT_LE(card.GetBottom(), std::lround(397 * grown)) << Describe(card);
    }
    frame->Hide();
    frame->CloseAll();
    testing_support::DrainEvents();
  }
  EXPECT_TRUE(boxes.empty());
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

// The desktops of the work-area case. Each is a case of its own, under an
// X server of its own: a desktop set up after another in one process (the
// toolkit keeps what it learnt of the window manager) left the window
// unmapped or unmoved now and then on a loaded machine.
const Desktop kDesktops[] = {
    {"OpenboxWithAPanelAtTheTop", true, wxRect(), wxPoint(1184, 0)},
    {"AnnouncedPanelAtTheTop", false, wxRect(0, 24, 1280, 1000), wxPoint(1184, 0)},
    {"AnnouncedPanelAtTheRight", false, wxRect(0, 0, 1184, 1024), wxPoint(1184, 0)},
};

// The row's name in the test's output.
void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

class ProgressDisplayOnADesktop : public DisplayScaleTest, public testing::WithParamInterface<Desktop> {};

// The progress display slides into the top right corner of the work area and
// stays there: clear of the tray, whose icon the pointer can still reach.
TEST_P(ProgressDisplayOnADesktop, StandsInTheWorkAreaClearOfTheTray) {
  const Desktop& desktop = GetParam();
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

INSTANTIATE_TEST_SUITE_P(WorkAreas, ProgressDisplayOnADesktop, testing::ValuesIn(kDesktops),
                         [](const testing::TestParamInfo<Desktop>& row) { return std::string(row.param.name); });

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
