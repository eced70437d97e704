/*
 * Tests the heads-up display window and its progress bar by drawing into bitmaps, pumping the
 * event loop and reading positions, labels and timer intervals back. The fixture writes small PNG
 * pictures into a fresh benchmark folder before each fixture test. FilledWidth counts the bar's
 * filled pixels along one row. HeldHUD overrides DoSetSize to act like a window manager that
 * ignores or limits moves, so sliding can be tested against it. A few tests call static helpers
 * directly: TickInterval, ShapeRegion, and a HUD built with no pictures.
 */
#include <chrono>

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/region.h>

#include "controller/ui/HUD.h"
#include "controller/ui/ProgressBar.h"
#include "controller/ui/wxStaticTextClipped.h"
#include "tests/support/RunLoop.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::Owned;
using testing_support::RunLoopUntil;

// The pictures of the display in a fresh benchmark folder; the shape is a
// rectangle with black corners.
class HUDTest : public testing::Test {
 protected:
  // The PNG handler is registered before any image is saved. The shape picture is grey with a
  // black 10×10 square at its top left; the other two pictures are left all black.
  void SetUp() override {
    wxImage::AddHandler(new wxPNGHandler);
    wxImage shape(480, 110);
    shape.SetRGB(wxRect(0, 0, 480, 110), 125, 125, 124);
    shape.SetRGB(wxRect(0, 0, 10, 10), 0, 0, 0);
    Save(shape, "hud-overlap.png");
    Save(wxImage(48, 48), "hud-logo.png");
    Save(wxImage(160, 28), "hud-vantora-white.png");
  }
  void Save(const wxImage& image, const char* name) {
    // An empty file is written at the path first through the folder helper, then the PNG is saved
    // over it.
    ASSERT_TRUE(folder_.WriteFile(std::string("Images/") + name, ""));
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(folder_.File(std::string("Images/") + name)), wxBITMAP_TYPE_PNG));
  }

  testing_support::TempBenchmarkDir folder_;
};

// The bar is drawn into a 24-bit bitmap, and the pixels of the middle row whose colour is exactly
// 125,125,255 are counted.
int FilledWidth(const ProgressBar& bar, const wxSize& size) {
  wxBitmap bitmap(size.GetWidth(), size.GetHeight(), 24);
  {
    // The DC is closed at the end of its scope so the bitmap is released before it is converted to
    // an image.
    wxMemoryDC dc(bitmap);
    bar.Draw(dc, size);
  }
  const wxImage image = bitmap.ConvertToImage();
  int filled = 0;
  for (int x = 0; x < size.GetWidth(); ++x) {
    const int y = size.GetHeight() / 2;
    filled += image.GetRed(x, y) == 125 && image.GetGreen(x, y) == 125 && image.GetBlue(x, y) == 255;
  }
  return filled;
}

TEST_F(HUDTest, ProgressIsClampedAndDrawnInProportion) {
  struct Case {
    int progress;
    int width;
    int value;
    int filled;
  };
  // The table expects values clamped to 0..99. At width 204, 99 fills 200 pixels and 50 fills 101,
  // which fits value × 200 / 99 rounded down; at width 104, 99 fills 100.
  const Case cases[] = {{150, 204, 99, 200}, {-5, 204, 0, 0}, {50, 204, 50, 101}, {100, 104, 99, 100}};
  Owned<HUD> hud(new HUD(nullptr));
  for (const auto& row : cases) {
    hud->SetProgress(row.progress);
    EXPECT_EQ(hud->GetProgressBar()->GetValue(), row.value) << row.progress;
    EXPECT_EQ(FilledWidth(*hud->GetProgressBar(), wxSize(row.width, 14)), row.filled) << row.progress;
  }
}

// A range of one must leave the value at 0 and draw nothing filled.
TEST_F(HUDTest, BarWithARangeOfOneDrawsWithoutDividingByZero) {
  Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "bar"));
  auto* bar = new ProgressBar(frame.window, wxID_ANY, 1, 5);
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_EQ(FilledWidth(*bar, wxSize(50, 14)), 0);
}

TEST_F(HUDTest, IterationTextAndLayout) {
  Owned<HUD> hud(new HUD(nullptr));
  EXPECT_EQ(hud->GetIterationText(), "Unknown");
  hud->SetIteration(2, 3, true);
  EXPECT_EQ(hud->GetIterationText(), "2/3 (debug)");
  hud->SetIteration(1, 3, false);
  EXPECT_EQ(hud->GetIterationText(), "1/3");
  // The width matches the 480-pixel shape picture written in SetUp.
  EXPECT_EQ(hud->GetSize().GetWidth(), 480);
  EXPECT_EQ(hud->GetTitle(), "Vantora 2012 HUD");
}

// A long project name, scenario or status is cut at the end to the room of
// its label, without an ellipsis; the label still gives the whole text.
TEST_F(HUDTest, LongValuesAreCutAtTheEndWithoutEllipsis) {
  // Each row pairs a setter with the getter for its label, called through member pointers on the
  // owned window.
  Owned<HUD> hud(new HUD(nullptr));
  const struct {
    const char* name;
    void (HUD::*set)(const wxString&);
    const wxStaticTextClipped* (HUD::*label)() const;
    const char* words;
  } cases[] = {
      {"project", &HUD::SetProject, &HUD::GetProjectLabel, "Quarterly office laptop comparison "},
      {"scenario", &HUD::SetScenario, &HUD::GetScenarioLabel, "Compression (2 retries) "},
      {"status", &HUD::SetStatus, &HUD::GetStatusLabel, "running workload step "},
  };
  for (const auto& row : cases) {
    wxString text;
    // Forty repeats are far wider than any label.
    for (int i = 0; i < 40; ++i) text += row.words;
    (hud.window->*row.set)(text);
    const wxStaticTextClipped* label = (hud.window->*row.label)();
    EXPECT_EQ(label->GetLabel(), text) << row.name;
    const wxString shown = label->GetShownText();
    ASSERT_FALSE(shown.empty()) << row.name;
    EXPECT_LT(shown.length(), text.length()) << row.name;
    EXPECT_TRUE(text.StartsWith(shown)) << row.name << ": " << shown;
    // Room is measured from the label's left edge to 8 pixels short of the window's right edge.
    const int room = hud->GetSize().GetWidth() - label->GetPosition().x - 8;
    EXPECT_LE(label->GetTextExtent(shown).GetWidth(), room) << row.name;
    // One more character must overflow the room, so the shown text is the longest start that fits.
    EXPECT_GT(label->GetTextExtent(text.Left(shown.length() + 1)).GetWidth(), room)
        << row.name << ": the longest start that fits";
    (hud.window->*row.set)("idle");
    EXPECT_EQ(label->GetShownText(), "idle") << row.name;
  }
}

// A stream of status records, most of them repeating what is shown: the
// display shows the last of each, repaints nothing for a repeated value, and
// repaints a burst of changes made in one turn of the event loop about once.
TEST_F(HUDTest, RepeatedValuesCostNoRepaintAndABurstIsRepaintedOnce) {
  using namespace std::chrono_literals;
  Owned<HUD> hud(new HUD(nullptr));
  hud->SetSlideTime(20);
  hud->Show(true);
  // Counting starts only after the slide-in has finished and the window is on screen, so slide
  // repaints are not counted.
  ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding() && hud->IsShownOnScreen(); }));
  auto* bar = const_cast<ProgressBar*>(hud->GetProgressBar());
  int paints = 0;
  // Skip lets the bar's own paint handler still run after each paint is counted.
  bar->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    ++paints;
    event.Skip();
  });
  // The predicate is never true, so the loop simply runs for 300 ms.
  const auto settle = [] { RunLoopUntil([] { return false; }, 300ms); };
  hud->SetProgress(10);
  ASSERT_TRUE(RunLoopUntil([&] { return paints > 0; })) << "a changed value is painted";
  settle();

  const auto sendRepeatedRecords = [&] {
    for (int record = 0; record < 200; ++record) {
      hud->SetProgress(10);
      hud->SetStatus("Running");
      hud->SetIteration(1, 3, false);
    }
    settle();
  };
  // The first stream brings a new status and iteration; the second only
  // repeats them.
  sendRepeatedRecords();
  paints = 0;
  sendRepeatedRecords();
  EXPECT_EQ(paints, 0) << "unchanged values repainted";

  // Fifty progress and status changes are made without giving the event loop a turn.
  for (int value = 11; value <= 60; ++value) {
    hud->SetProgress(value);
    hud->SetStatus(wxString::Format("step %d", value));
  }
  ASSERT_TRUE(RunLoopUntil([&] { return paints > 0; }));
  settle();
  EXPECT_LE(paints, 2) << "fifty changes in one turn";
  EXPECT_EQ(bar->GetValue(), 60);
  EXPECT_EQ(hud->GetStatusLabel()->GetLabel(), "step 60");
  EXPECT_EQ(hud->GetStatusLabel()->GetShownText(), "step 60");
  EXPECT_EQ(hud->GetIterationText(), "1/3");
}

TEST_F(HUDTest, SlidesInFromAboveTheRightEdgeAndOutAgain) {
  Owned<HUD> hud(new HUD(nullptr));
  hud->SetSlideTime(40);
  const wxSize size = hud->GetSize();
  const int right = wxGetDisplaySize().GetWidth() - size.GetWidth();
  hud->Show(true);
  // The slide starts one full height above the top edge, flush with the right edge of the screen.
  EXPECT_EQ(hud->GetPosition(), wxPoint(right, -size.GetHeight()));
  EXPECT_EQ(hud->GetTickInterval(), HUD::TickInterval(40, size.GetHeight()));
  ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding(); }));
  EXPECT_EQ(hud->GetPosition(), wxPoint(right, 0));
  // The tick interval drops to 0 once a slide ends.
  EXPECT_EQ(hud->GetTickInterval(), 0);

  hud->SlideOut();
  ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsShown(); }));
  EXPECT_EQ(hud->GetPosition(), wxPoint(right, -size.GetHeight()));
  EXPECT_FALSE(hud->IsSliding());

  // Shown again while sliding out: the slide stops where it is.
  hud->Show(true);
  ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding(); }));
  hud->SetSlideTime(1600);  // 20 ms a pixel: slow enough to catch it halfway
  hud->SlideOut();
  ASSERT_TRUE(RunLoopUntil([&] { return hud->GetPosition().y < -3; }));
  ASSERT_GT(hud->GetPosition().y, -size.GetHeight());
  hud->Show(true);
  const wxPoint stopped = hud->GetPosition();
  EXPECT_FALSE(hud->IsSliding());
  EXPECT_TRUE(hud->IsShown());
  EXPECT_EQ(hud->GetPosition(), stopped);
}

// A display whose window manager, once `active`, ignores every move of the
// window or keeps it from going above the screen's top edge.
class HeldHUD : public HUD {
 public:
  // Each manager changes the requested position only while active is true.
  enum class Manager { kIgnoresMoves, kKeepsOnScreen };
  HeldHUD(Manager manager) : HUD(nullptr), manager_(manager) {}
  bool active = false;

 protected:
  // kIgnoresMoves keeps the current position; kKeepsOnScreen raises a negative y to 0. In both
  // cases the HUD's own sizing then runs with the changed values.
  void DoSetSize(int x, int y, int width, int height, int flags) override {
    if (active && manager_ == Manager::kIgnoresMoves) {
      x = GetPosition().x;
      y = GetPosition().y;
    }
    if (active && manager_ == Manager::kKeepsOnScreen && y < 0) y = 0;
    HUD::DoSetSize(x, y, width, height, flags);
  }

 private:
  Manager manager_;
};

TEST_F(HUDTest, SlidesEndWhateverTheWindowManagerDoesToTheMoves) {
  // Under kKeepsOnScreen the window can never get back above the top edge, yet the slide out must
  // still end with the window hidden.
  for (const auto manager : {HeldHUD::Manager::kIgnoresMoves, HeldHUD::Manager::kKeepsOnScreen}) {
    const int row = static_cast<int>(manager);
    Owned<HeldHUD> hud(new HeldHUD(manager));
    hud->SetSlideTime(1500);
    hud->Show(true);
    ASSERT_LT(hud->GetPosition().y, 0);
    // The manager is switched on only after Show, so the start position above the screen is the
    // HUD's own.
    hud->active = true;
    ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding(); })) << "slide in, manager " << row;
    EXPECT_TRUE(hud->IsShown());

    hud->SlideOut();
    ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding() && !hud->IsShown(); })) << "slide out, manager " << row;
    EXPECT_EQ(hud->GetTickInterval(), 0);
  }
}

TEST_F(HUDTest, NamesAreShownLiterallyAmpersandIncluded) {
  Owned<HUD> hud(new HUD(nullptr));
  hud->SetStatus(wxString::FromUTF8("R&D Caf\xC3\xA9 && more"));
  EXPECT_EQ(hud->GetStatusLabel()->GetShownText(), wxString::FromUTF8("R&D Caf\xC3\xA9 && more"));
  EXPECT_EQ(hud->GetStatusLabel()->GetLabel(), wxString::FromUTF8("R&D Caf\xC3\xA9 && more"));
}

TEST(HUDTimingTest, TickIntervalSpreadsOneSlideOverTheHeight) {
  const struct {
    int height;
    int interval;
  } cases[] = {{100, 15}, {1500, 1}, {1501, 1}, {0, 1}, {70, 21}};
  for (const auto& row : cases) EXPECT_EQ(HUD::TickInterval(1500, row.height), row.interval) << row.height;
}

// The table fits keeping five bits of each channel: 7 loses all its bits and reads as black, while
// 8 keeps one.
TEST(HUDShapeTest, NearBlackIsOutsideAtFifteenBits) {
  wxImage shape(10, 10);  // black
  shape.SetRGB(2, 2, 7, 7, 7);
  shape.SetRGB(5, 5, 8, 0, 0);
  shape.SetRGB(6, 6, 200, 200, 200);
  const wxRegion region = HUD::ShapeRegion(shape);
  EXPECT_EQ(region.Contains(0, 0), wxOutRegion);
  EXPECT_EQ(region.Contains(2, 2), wxOutRegion);
  EXPECT_EQ(region.Contains(5, 5), wxInRegion);
  EXPECT_EQ(region.Contains(6, 6), wxInRegion);
}

// A plain TEST gets no fixture pictures, so the window must stay 480 wide and accept labels
// without them.
TEST(HUDPicturesTest, MissingPicturesLeaveARectangularWindow) {
  testing_support::TempBenchmarkDir empty;
  Owned<HUD> hud(new HUD(nullptr));
  EXPECT_EQ(hud->GetSize().GetWidth(), 480);
  hud->SetProject("Office");
  hud->SetScenario("Alpha");
}

}  // namespace
