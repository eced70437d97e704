// The main window driven as a person drives it: the pointer and the keys go
// through the X server (XTest), and what the window shows is read back from
// the screen's pixels.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "controller/Aggregation.h"
#include "controller/ui/HUD.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/StandAloneFrame.h"
#include "standalone/wxStaticBitmapTransparent.h"
#include "standalone/wxStaticTextTransparent.h"
#include "tests/standalone/ScreenInput.h"
#include "tests/support/CapturingLog.h"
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

// Upper bound for each RunLoopUntil wait in this file.
constexpr auto kLong = 60000ms;


// The main window over the generated sample pictures and a plan of three
// groups: CP required, FA optional and not selected, ZZ without its
// scenario file. Clicks that travel on to the application object are
// recorded there.
class MainWindowPointerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The generated sample tree supplies the window's pictures. A.xml is the only scenario file
    // written, so CP and FA point at an existing file and ZZ at the absent Gone.xml.
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    ASSERT_TRUE(folder_.WriteFile("Scenarios/A.xml", "<scenario/>"));
    // FA's display name holds an escaped ampersand and a non-ASCII UTF-8 sequence, which FromUTF8
    // below must carry through.
    const std::string plan =
        "<aggregation><name>t</name><groups>"
        "<group id=\"CP\" displayname=\"Compression\" required=\"true\" selected=\"true\"/>"
        "<group id=\"FA\" displayname=\"R&amp;D Caf\xC3\xA9\" required=\"false\" selected=\"false\"/>"
        "<group id=\"ZZ\" displayname=\"Missing\" required=\"false\" selected=\"true\"/>"
        "</groups><measure>"
        "<scenario section=\"scripts\" group=\"CP\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
        "<scenario section=\"scripts\" group=\"FA\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
        "<scenario section=\"scripts\" group=\"ZZ\">%BENCHMARK_DIR%/Scenarios/Gone.xml</scenario>"
        "</measure></aggregation>";
    // Parse runs only after Load succeeded; both must succeed.
    ASSERT_TRUE(plan_.Load(wxString::FromUTF8(plan), "aggregation") && plan_.Parse());
    // Button events that travel all the way to the application object are recorded in appClicks_.
    // The handler refers to this fixture, so TearDown unbinds it first.
    wxTheApp->Bind(wxEVT_BUTTON, &MainWindowPointerTest::OnAppButton, this);
    frame_ = new StandAloneFrame(plan_);
    // A fixed screen position keeps the frame's place the same in every test.
    frame_->Move(40, 30);
    frame_->Show();
    run_ = Button(5024);
    ASSERT_NE(run_, nullptr);
    // Input is sent only after the run button is prepared and its face on screen matches its
    // bitmap, so the tests start against a window that is actually painted.
    ASSERT_TRUE(RunLoopUntil([&] { return run_->IsPrepared() && ShowsItsPicture(run_); }, kLong))
        << "the run button is never painted";
  }
  void TearDown() override {
    wxTheApp->Unbind(wxEVT_BUTTON, &MainWindowPointerTest::OnAppButton, this);
    // Hidden at once: the toolkit destroys a closed window only when idle.
    if (frame_ != nullptr) {
      frame_->Hide();
      frame_->CloseAll();
    }
    testing_support::DrainEvents();
    // The pointer is parked at a fixed far point so the next test does not start with it where
    // this one left it.
    MoveTo(wxPoint(1270, 1010));
  }

  void OnAppButton(wxCommandEvent& event) { appClicks_.push_back(event.GetId()); }

  // Null when no window has the id or it is not a transparent bitmap button.
  wxStaticBitmapTransparent* Button(int id) {
    return dynamic_cast<wxStaticBitmapTransparent*>(frame_->FindWindow(id));
  }
  // A point of the button's face left of its caption.
  static wxPoint FacePoint(wxStaticBitmapTransparent* button) {
    const wxRect rect = button->GetScreenRect();
    return wxPoint(rect.x + 8, rect.y + rect.height / 2);
  }
  // Whether the screen shows, left of the caption, the picture of the
  // button's current state.
  static bool ShowsItsPicture(wxStaticBitmapTransparent* button) {
    const wxImage picture = button->GetBitmap().ConvertToImage();
    const int y = button->GetClientSize().GetHeight() / 2;
    // The bitmap is read at the same offset as FacePoint uses on screen: 8 pixels in, half the
    // height down. An exact colour match means the face of the current state is painted.
    return PixelAt(FacePoint(button)) == wxColour(picture.GetRed(8, y), picture.GetGreen(8, y), picture.GetBlue(8, y));
  }
  bool WaitForState(wxStaticBitmapTransparent* button, wxStaticBitmapTransparent::State state) {
    // The state alone is not enough for the screen checks that follow; the picture of that state
    // must also be on the screen.
    return RunLoopUntil([&] { return button->GetState() == state && ShowsItsPicture(button); }, kLong);
  }
  // A point of the outer panel's picture away from every control.
  wxPoint Background() const { return frame_->ClientToScreen(wxPoint(700, 470)); }

  testing_support::TempBenchmarkDir folder_;
  Aggregation plan_;
  StandAloneFrame* frame_ = nullptr;
  wxStaticBitmapTransparent* run_ = nullptr;
  std::vector<int> appClicks_;
  std::vector<wxString> boxes_;
  // Message boxes are collected into boxes_ instead of being shown. Declared last, the sink is
  // destroyed first, before boxes_, which its callback fills.
  app::ScopedMessageBoxSink sink_{[this](const wxString& text, const wxString&, long) { boxes_.push_back(text); }};
};

TEST_F(MainWindowPointerTest, ButtonShowsHoverAndPressedPicturesAndClicksOnlyWhenReleasedOverIt) {
  using State = wxStaticBitmapTransparent::State;
  // The colour before any hover, compared below with the hover and pressed faces.
  const wxColour normal = PixelAt(FacePoint(run_));
  MoveTo(Centre(run_->GetScreenRect()));
  ASSERT_TRUE(WaitForState(run_, State::kHover));
  const wxColour hover = PixelAt(FacePoint(run_));
  EXPECT_NE(hover, normal);
  // Holding the button down inside the button turns hover into pressed.
  Xdo({"mousedown", "1"});
  ASSERT_TRUE(WaitForState(run_, State::kPressed));
  EXPECT_NE(PixelAt(FacePoint(run_)), hover);
  EXPECT_NE(PixelAt(FacePoint(run_)), normal);

  // Pressed, then released away from the button: no click.
  MoveTo(Background());
  // Moving off while the button is held returns it to normal; the release then happens outside it.
  ASSERT_TRUE(WaitForState(run_, State::kNormal));
  Xdo({"mouseup", "1"});
  // Waits until the input sent so far has been handled, so the empty checks below cannot pass
  // merely because the release is still queued.
  ASSERT_TRUE(screen_input::HandleInputSoFar());
  EXPECT_TRUE(boxes_.empty()) << "a press abandoned outside is no click";
  EXPECT_TRUE(appClicks_.empty());

  // A whole click with an empty project name is refused with its message.
  ClickAt(Centre(run_->GetScreenRect()));
  // The project field is still empty, so the click is refused with a message box and the event
  // never reaches the application.
  ASSERT_TRUE(RunLoopUntil([&] { return !boxes_.empty(); }, kLong));
  EXPECT_EQ(boxes_, std::vector<wxString>{"Invalid project name"});
  EXPECT_TRUE(appClicks_.empty());
}

TEST_F(MainWindowPointerTest, APersonFillsTheInputsAndStartsTheRun) {
  // A real click puts the focus in the project field; the keys are then typed 20 ms apart.
  ClickAt(Centre(frame_->GetProjectField()->GetScreenRect()));
  Xdo({"type", "--delay", "20", "Pointer run"});
  ASSERT_TRUE(RunLoopUntil([&] { return frame_->GetProjectField()->GetValue() == "Pointer run"; }, kLong))
      << frame_->GetProjectField()->GetValue();

  // A click on a group's label toggles its box, but never a disabled one.
  const auto& boxes = frame_->GetScenarioBoxes();
  // Two rounds show that a click on the label toggles FA both ways; the label ids are 5025 plus
  // the group's index.
  for (int round = 0; round < 2; ++round) {
    const bool before = boxes[1]->GetValue();
    ClickAt(Centre(frame_->FindWindow(5025 + 1)->GetScreenRect()));
    ASSERT_TRUE(RunLoopUntil([&] { return boxes[1]->GetValue() != before; }, kLong)) << "round " << round;
  }
  // A third click leaves FA selected for the run started below.
  ClickAt(Centre(frame_->FindWindow(5025 + 1)->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return boxes[1]->GetValue(); }, kLong));
  // Clicks on the labels of CP (required) and ZZ (no scenario file) must leave their boxes as they
  // are.
  ClickAt(Centre(frame_->FindWindow(5025 + 0)->GetScreenRect()));
  ClickAt(Centre(frame_->FindWindow(5025 + 2)->GetScreenRect()));
  ASSERT_TRUE(screen_input::HandleInputSoFar());
  EXPECT_TRUE(boxes[0]->GetValue()) << "required";
  EXPECT_FALSE(boxes[2]->GetValue()) << "no scenario file";

  // The iterations field's own + button.
  const wxRect spin = frame_->GetIterationsField()->GetScreenRect();
  // The spin control's up arrow is taken as 8 pixels in from its right edge, at mid height; one
  // click is expected to give 4.
  ClickAt(wxPoint(spin.GetRight() - 8, spin.y + spin.height / 2));
  ASSERT_TRUE(RunLoopUntil([&] { return frame_->GetIterationsField()->GetValue() == 4; }, kLong))
      << frame_->GetIterationsField()->GetValue();

  // With a name and a valid selection, the run button's event reaches the application object with
  // id 5024 and no message box appears.
  ClickAt(Centre(run_->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return !appClicks_.empty(); }, kLong)) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(appClicks_, std::vector<int>{5024}) << "the run starts at the application object";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindowPointerTest, DraggingTheBackgroundMovesTheWindowButALabelDoesNot) {
  const wxPoint start = frame_->GetPosition();
  // The press lands on bare background; the frame taking the capture shows that a drag began.
  const wxPoint press = Background();
  MoveTo(press);
  Xdo({"mousedown", "1"});
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::GetCapture() == frame_; }, kLong)) << "no drag started";
  // Each step, taken from the press point, must move the window by exactly the same offset: first
  // (20, 10), then (37, 23).
  for (const wxPoint step : {wxPoint(20, 10), wxPoint(37, 23)}) {
    MoveTo(press + step);
    ASSERT_TRUE(RunLoopUntil([&] { return frame_->GetPosition() == start + step; }, kLong))
        << frame_->GetPosition().x << "," << frame_->GetPosition().y;
  }
  Xdo({"mouseup", "1"});
  // The release ends the drag and frees the capture.
  ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::GetCapture() == nullptr; }, kLong));

  const wxPoint moved = frame_->GetPosition();
  // 5025 is the first group's label; the same press and drag there must leave the window where it
  // is.
  const wxPoint label = Centre(frame_->FindWindow(5025)->GetScreenRect());
  MoveTo(label);
  Xdo({"mousedown", "1"});
  MoveTo(label + wxPoint(30, 30));
  Xdo({"mouseup", "1"});
  ASSERT_TRUE(screen_input::HandleInputSoFar());
  EXPECT_EQ(frame_->GetPosition(), moved) << "a press on a label starts no drag";
}

TEST_F(MainWindowPointerTest, AboutOpensTheAboutBoxAndExitTravelsToTheApplication) {
  wxSize aboutSize;
  bool pictureDrawn = false;
  // A timer firing every 50 ms, also while the modal About box runs its own loop, finds the dialog
  // and closes it once its picture is seen.
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(window);
      // Only a modal dialog with the About title is looked at; any other top-level window is
      // skipped.
      if (dialog == nullptr || !dialog->IsModal() || dialog->GetTitle() != "About Vantora 2012") continue;
      aboutSize = dialog->GetSize();
      wxWindow* picture = dialog->FindWindow("panel");
      if (picture != nullptr && picture->IsShownOnScreen()) {
        // The picture's middle holds the product name in white letters.
        const wxImage shown = screen_input::Grab(picture->GetScreenRect());
        // Rows 20..59 of the grabbed picture are scanned for a pure white pixel; the first one
        // found marks the picture as drawn and stops both loops.
        for (int x = 0; x < shown.GetWidth() && !pictureDrawn; ++x)
          for (int y = 20; y < 60 && !pictureDrawn; ++y)
            pictureDrawn = shown.GetRed(x, y) == 255 && shown.GetGreen(x, y) == 255 && shown.GetBlue(x, y) == 255;
      }
      // The dialog is ended only after its picture was seen, so its size has been recorded by
      // then.
      if (pictureDrawn) dialog->EndModal(wxID_OK);
    }
  });
  watch.Start(50);
  ClickAt(Centre(Button(5022)->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return pictureDrawn; }, kLong)) << "no About box with its picture";
  watch.Stop();
  EXPECT_EQ(aboutSize, wxSize(550, 560));

  // The exit button, id 5023, reaches the application object as a button event.
  ClickAt(Centre(Button(5023)->GetScreenRect()));
  ASSERT_TRUE(RunLoopUntil([&] { return !appClicks_.empty(); }, kLong));
  EXPECT_EQ(appClicks_, std::vector<int>{5023});
}

// Every window below `parent` that is shown, with its rectangle on the screen.
void CollectShown(wxWindow* parent, std::vector<wxWindow*>& windows) {
  // Depth first; a hidden window's subtree is not visited at all.
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown()) continue;
    windows.push_back(child);
    CollectShown(child, windows);
  }
}

TEST_F(MainWindowPointerTest, EveryControlIsWholeAndEveryLabelAndCaptionIsLegible) {
  std::vector<wxWindow*> windows;
  CollectShown(frame_, windows);
  for (wxWindow* window : windows) {
    const wxRect rect = window->GetScreenRect();
    const wxRect room = window->GetParent()->GetScreenRect();
    // Each shown window must lie wholly inside its parent's screen rectangle.
    EXPECT_TRUE(room.Contains(rect)) << window->GetName() << " " << window->GetLabel() << " sticks out of its parent";
    for (wxWindow* other : windows) {
      // Only siblings are compared, so a child inside its parent is no overlap; each pair is
      // checked once from each side.
      if (other != window && other->GetParent() == window->GetParent()) {
        EXPECT_FALSE(rect.Intersects(other->GetScreenRect()))
            << window->GetName() << " '" << window->GetLabel() << "' overlaps " << other->GetName() << " '"
            << other->GetLabel() << "'";
      }
    }
  }
  int labels = 0;
  int buttons = 0;
  for (wxWindow* window : windows) {
    if (dynamic_cast<wxStaticTextTransparent*>(window) != nullptr) {
      ++labels;
      // The label's screen pixels are grabbed, and their text contrast must reach 4.5.
      const double contrast = screen_input::TextContrast(screen_input::Grab(window->GetScreenRect()));
      EXPECT_GE(contrast, 4.5) << "label '" << window->GetLabel() << "'";
    }
    if (auto* button = dynamic_cast<wxStaticBitmapTransparent*>(window)) {
      ++buttons;
      // The caption over the face, away from the rounded, blended edge.
      const wxRect rect = button->GetScreenRect();
      // Half the height is cut from each end and 4 pixels from the top and the bottom. For a 120 x
      // 30 button this leaves a 90 x 22 area starting at x + 15, y + 4.
      const wxRect face(rect.x + rect.height / 2, rect.y + 4, rect.width - rect.height, rect.height - 8);
      const double contrast = screen_input::TextContrast(screen_input::Grab(face));
      EXPECT_GE(contrast, 4.5) << "button " << button->GetId();
    }
  }
  EXPECT_EQ(labels, 1 + 4 + 3) << "version, four input labels, three groups";
  EXPECT_EQ(buttons, 6);
}

// Pictures missing, broken, of the wrong size, or an outline without any
// white: the window comes up without an error or an assertion, and its run
// button still answers a click.
TEST(MainWindowBadPicturesTest, WindowStaysUsable) {
  // The folders of the path are created first, because a row may start from an empty temporary
  // folder.
  const auto save = [](const std::string& path, const wxImage& image) {
    wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
  };
  // The pictures the window loads, as paths below Images; every row but the last spoils all of
  // them.
  const char* pictures[] = {"backgrounds/bg-night-curvy-top-ver2.png", "backgrounds/bg-crop-30.png",
                            "tabs/config-normal-v0.png",  "tabs/results-normal-v0.png",
                            "tabs/help-normal-v0.png",    "tabs/about-normal-v0.png",
                            "tabs/exit-normal-v0.png",    "buttons/runbenchmark-normal.png",
                            "buttons/runbenchmark-hover.png", "buttons/runbenchmark-activate.png"};
  const struct {
    const char* name;
    std::function<bool(testing_support::TempBenchmarkDir&)> make;
  } cases[] = {
      {"no pictures", [](testing_support::TempBenchmarkDir&) { return true; }},
      {"broken files",
       [&](testing_support::TempBenchmarkDir& folder) {
         bool ok = true;
         // With &=, every file is still tried after a failed one, and any failure makes the row
         // fail.
         for (const char* picture : pictures) ok &= folder.WriteFile(std::string("Images/") + picture, "not a picture");
         return ok;
       }},
      {"tiny pictures",
       [&](testing_support::TempBenchmarkDir& folder) {
         bool ok = true;
         // Each picture is a 3 x 2 image, far smaller than the window's layout.
         for (const char* picture : pictures) ok &= save(folder.File(std::string("Images/") + picture), wxImage(3, 2));
         return ok;
       }},
      {"outline without white",
       [&](testing_support::TempBenchmarkDir& folder) {
         // The full sample tree, with one background replaced by an all-black 780 x 540 image.
         return testing_support::CopyGeneratedSampleTree(folder.Path()) &&
                save(folder.File("Images/backgrounds/bg-crop-30.png"), wxImage(780, 540));
       }},
  };
  for (const auto& row : cases) {
    // Each row gets a fresh folder, so the files of one row do not reach the next.
    testing_support::TempBenchmarkDir folder;
    ASSERT_TRUE(row.make(folder)) << row.name;
    ASSERT_TRUE(folder.WriteFile("Scenarios/A.xml", "<scenario/>"));
    Aggregation plan;
    ASSERT_TRUE(plan.Load("<aggregation><name>t</name><groups><group id=\"CP\" displayname=\"Compression\" "
                          "required=\"true\" selected=\"true\"/></groups><measure><scenario section=\"scripts\" "
                          "group=\"CP\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario></measure></aggregation>",
                          "aggregation") &&
                plan.Parse());
    std::vector<wxString> boxes;
    // The project name is empty, so a message box in response to the click proves that the run
    // button still reacts.
    app::ScopedMessageBoxSink sink([&](const wxString& text, const wxString&, long) { boxes.push_back(text); });
    // The log is captured so that its lines can be checked once the window is up.
    testing_support::CapturingLog log;
    auto* frame = new StandAloneFrame(plan);
    frame->Move(40, 30);
    frame->Show();
    auto* run = dynamic_cast<wxStaticBitmapTransparent*>(frame->FindWindow(5024));
    ASSERT_NE(run, nullptr) << row.name;
    ASSERT_TRUE(RunLoopUntil([&] { return run->IsShownOnScreen() && run->IsPrepared(); }, kLong)) << row.name;
    // The client area in screen coordinates: the frame's screen position plus the client area's
    // origin.
    const wxRect client(frame->GetClientAreaOrigin() + frame->GetScreenPosition(), frame->GetClientSize());
    EXPECT_TRUE(client.Contains(run->GetScreenRect())) << row.name << ": the run button lies outside the window";
    EXPECT_GE(run->GetSize().GetWidth(), 3) << row.name;
    ClickAt(Centre(run->GetScreenRect()));
    EXPECT_TRUE(RunLoopUntil([&] { return !boxes.empty(); }, kLong)) << row.name << ": the run button is dead";
    // In wxWidgets a smaller log level is more severe, so every line must be less severe than a
    // warning.
    for (const auto& line : log.Lines()) EXPECT_GT(line.level, wxLOG_Warning) << row.name << ": " << line.text;
    frame->Hide();
    frame->CloseAll();
    // Draining the events lets this frame go before the next row builds another.
    testing_support::DrainEvents();
  }
}

// The progress display over the generated sample pictures: the product's
// name is drawn, and it and every text are legible on the screen.
TEST(ProgressDisplayPictureTest, ProductNameAndTextsAreLegibleOnTheScreen) {
  testing_support::TempBenchmarkDir folder;
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder.Path()));
  HUD* hud = new HUD(nullptr);
  // A 50 ms slide keeps the display's entrance short; the wait below lasts until the slide has
  // ended and the display is on screen.
  hud->SetSlideTime(50);
  hud->Show(true);
  ASSERT_TRUE(RunLoopUntil([&] { return !hud->IsSliding() && hud->IsShownOnScreen(); }, kLong));
  wxStaticBitmap* product = nullptr;
  for (wxWindow* child : hud->GetChildren()) {
    auto* picture = dynamic_cast<wxStaticBitmap*>(child);
    // The product name is the static bitmap child holding a 160 x 28 picture; if several match,
    // the last one wins.
    if (picture != nullptr && picture->GetBitmap().GetSize() == wxSize(160, 28)) product = picture;
  }
  ASSERT_NE(product, nullptr);
  const wxRect rect = product->GetScreenRect();
  // A 140 x 18 plate around the picture's centre, reaching 70 pixels to each side and 9 up and
  // down.
  const wxRect plate(rect.x + rect.width / 2 - 70, rect.y + rect.height / 2 - 9, 140, 18);
  wxImage shown;
  // The grab is repeated until its contrast reaches 4.5, in case the screen does not yet show the
  // painted picture; the last value is printed on failure.
  ASSERT_TRUE(RunLoopUntil([&] {
    shown = screen_input::Grab(plate);
    return screen_input::TextContrast(shown) >= 4.5;
  }, kLong)) << screen_input::TextContrast(shown);
  // Its white value texts on its own background.
  hud->SetProject("Legible & clear");
  hud->SetStatus("Running the compression scenario");
  std::vector<wxStaticText*> texts;
  // Collects every static text at any depth below the display whose label is not empty.
  std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child); text != nullptr && !text->GetLabel().empty())
        texts.push_back(text);
      collect(child);
    }
  };
  collect(hud);
  EXPECT_FALSE(texts.empty());
  for (wxStaticText* text : texts) {
    wxImage label;
    // Each text is retried the same way, so a repaint that follows SetProject or SetStatus has
    // time to reach the screen.
    EXPECT_TRUE(RunLoopUntil([&] {
      label = screen_input::Grab(text->GetScreenRect());
      return screen_input::TextContrast(label) >= 4.5;
    }, kLong)) << text->GetLabel() << ": " << screen_input::TextContrast(label);
  }
  hud->Hide();
  // Destroy is deferred; draining the events lets the display go before the test ends.
  hud->Destroy();
  testing_support::DrainEvents();
}

}  // namespace
