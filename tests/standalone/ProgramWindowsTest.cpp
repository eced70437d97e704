// The built program started as a person starts it, on a copy of the
// generated sample folder, driven through the X server: the pointer and the
// keys by XTest, the tray by a notification area of the test's own.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "controller/Aggregation.h"
#include "standalone/StandAloneFrame.h"
#include "controller/ResultsFile.h"
#include "tests/standalone/ScreenInput.h"
#include "tests/standalone/TrayHost.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/RunLoop.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using screen_input::Xdo;

constexpr auto kLong = 60000ms;
const char kMainTitle[] = "Tovix Vantora 2012 1.0.2.128";

class ProgramWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    programDir_ = folder_.File("program");
    ASSERT_TRUE(testing_support::InstallProgramFolder(programDir_, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
  }
  void TearDown() override { program_.Kill(); }

  static std::string PlanText(const std::string& measure) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>short</name><version>1.0</version>"
           "<automation/><groups><group id=\"DA\" displayname=\"Data handling\" type=\"workload\" required=\"true\" "
           "selected=\"true\" overall=\"true\"/></groups><measure>" +
           measure + "</measure></aggregation>\n";
  }
  bool WritePlan(const std::string& measure) {
    ConfigFile plan;
    return plan.Load(wxString::FromUTF8(PlanText(measure)), "aggregation") &&
           plan.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()) && plan.Save("%BENCHMARK_DIR%/Config/Vantora2012.agt");
  }

  // Starts the program with `arguments` (each one word), its output going
  // to a file.
  bool Start(const std::vector<std::string>& arguments) {
    testing_support::ProgramCommand command{{programDir_ + "/Vantora 2012"}, {}, folder_.File("program-output")};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    if (!program_.Start(command)) return false;
    pid_ = program_.Pid();
    return true;
  }
  bool Ended() { return program_.Ended(); }
  int ExitCode() const { return program_.ExitCode(); }
  std::string Output() const { return folder_.ReadFile("program-output"); }

  bool WaitFor(const std::function<bool()>& done) {
    return testing_support::RunLoopUntil(
        [&] {
          if (tray_) tray_->Pump();
          return done();
        },
        kLong);
  }
  bool WaitForWindow(const std::string& title) {
    return WaitFor([&] { return screen_input::WindowOrigin(title, pid_) != wxDefaultPosition; });
  }

  // A window that has only just appeared may not listen yet: the close box
  // is pressed again until the window is gone.
  bool CloseByItsCloseBox(const std::string& title) {
    return WaitFor([&] {
      screen_input::PressCloseBox(title, pid_);
      return screen_input::WindowOrigin(title, pid_) == wxDefaultPosition;
    });
  }

  std::string ResultsFileName() const {
    if (!fs::exists(folder_.File("Results"))) return std::string();
    for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
      if (entry.path().extension() == ".fdr") return entry.path().string();
    return std::string();
  }

  testing_support::TempBenchmarkDir folder_;
  std::string programDir_;
  std::unique_ptr<TrayHost> tray_;
  testing_support::ChildProgram program_;
  long pid_ = 0;  // the program's, for finding its windows
};

// A user's Stop from the tray while the retry offer counts down ends the
// run as cancelled by the user (2012), instead of a retry.
TEST_F(ProgramWindowsTest, TrayStopDuringTheRetryOfferEndsTheRunAsCancelled) {
  ASSERT_TRUE(folder_.WriteFile("Scenarios/Fail/Fail.xml",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Fail</name>"
                                "<version>1.0</version><timeout>60</timeout><miniters>1</miniters><opcount>1</opcount>"
                                "<calibration>1</calibration><initialize><script>/bin/sh -c \"exit 255\"</script>"
                                "</initialize><scripts><script>/bin/true</script></scripts><verify/></scenario>\n"));
  ASSERT_TRUE(WritePlan("<checkpoint/><scenario section=\"initialize\" group=\"DA\">"
                        "%BENCHMARK_DIR%/Scenarios/Fail/Fail.xml</scenario>"));
  // Bottom right, as a panel would be, clear of the centred dialog.
  tray_ = std::make_unique<TrayHost>(wxPoint(1150, 990));
  ASSERT_TRUE(tray_->IsReady());
  ASSERT_TRUE(Start({"-p", "Tray", "-r", "1", "-w", "300", "-d", "-v"}));

  // The offer is captioned with the product's name, as the tray icon is.
  ASSERT_TRUE(WaitFor([&] { return screen_input::WindowRect("Vantora 2012", pid_).width > 100; }))
      << "no retry offer\n" << Output();
  ASSERT_TRUE(WaitFor([&] { return tray_->IconCount() > 0; })) << "the tray icon never docked";
  // A right click on the icon opens its menu; an icon that has only just
  // docked may miss the first one, so the click is repeated now and then
  // until the menu is there.
  wxRect menu;
  int polls = 0;
  ASSERT_TRUE(WaitFor([&] {
    menu = tray_->ShownPopupMenu();
    if (!menu.IsEmpty()) return true;
    if (polls++ % 50 == 0) {
      screen_input::MoveTo(tray_->IconCentre(0));
      Xdo({"click", "3"});
    }
    return false;
  })) << "no tray menu";
  // The menu's only item, "Stop".
  screen_input::ClickAt(wxPoint(menu.x + menu.width / 2, menu.y + menu.height / 2));

  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Output();
  EXPECT_EQ(ExitCode(), 0) << Output();
  const std::string resultsFile = ResultsFileName();
  ASSERT_FALSE(resultsFile.empty()) << Output();
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), false));
  EXPECT_EQ(results.GetErrorCode(), 2012) << Output();
  std::ifstream log(fs::path(resultsFile).parent_path() / "applog.txt");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("the user has cancelled the run"), std::string::npos) << text;
}

// Where the main window puts its controls, relative to its client area:
// the program lays out the same window over the same plan and pictures.
class Layout {
 public:
  explicit Layout(const std::string& planText) {
    if (!plan_.Load(wxString::FromUTF8(planText), "aggregation") || !plan_.Parse()) return;
    frame_ = new StandAloneFrame(plan_);
    // A window never shown is laid out on request only.
    LayOut(frame_);
  }
  ~Layout() {
    if (frame_ != nullptr) frame_->CloseAll();
    testing_support::DrainEvents();
  }
  bool IsOk() const { return frame_ != nullptr; }
  static void LayOut(wxWindow* window) {
    window->Layout();
    for (wxWindow* child : window->GetChildren()) LayOut(child);
  }
  // The middle of `window` in the frame's client area.
  wxPoint Centre(wxWindow* window) const {
    wxPoint at(window->GetSize().GetWidth() / 2, window->GetSize().GetHeight() / 2);
    for (; window != frame_; window = window->GetParent()) at += window->GetPosition();
    return at;
  }
  wxPoint Centre(int id) const { return Centre(frame_->FindWindow(id)); }
  wxPoint ProjectField() const { return Centre(frame_->GetProjectField()); }

 private:
  Aggregation plan_;
  StandAloneFrame* frame_ = nullptr;
};

// Started without arguments, the program shows its main window; a person
// gets the refusal of an empty project name, types a name, starts the run
// and sees it go on in the progress display, then opens the About box and
// leaves by the exit button.
TEST_F(ProgramWindowsTest, FromAFreshStartAPersonRunsTheBenchmarkAndLeaves) {
  const std::string sort = "%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml";
  const std::string measure = "<scenario section=\"initialize\" group=\"DA\">" + sort +
                              "</scenario><checkpoint/><iteration><scenario section=\"scripts\" group=\"DA\">" +
                              sort + "</scenario></iteration>";
  ASSERT_TRUE(WritePlan(measure));
  const Layout layout(PlanText(measure));
  ASSERT_TRUE(layout.IsOk());
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(WaitForWindow(kMainTitle)) << Output();
  const wxPoint origin = screen_input::WindowOrigin(kMainTitle, pid_);
  const auto click = [&](const wxPoint& at) { screen_input::ClickAt(origin + at); };

  click(layout.Centre(5024));
  ASSERT_TRUE(WaitForWindow("Vantora 2012")) << "no message for the empty project name\n" << Output();
  ASSERT_TRUE(CloseByItsCloseBox("Vantora 2012"));

  click(layout.ProjectField());
  Xdo({"type", "--delay", "20", "Fresh"});
  click(layout.Centre(5024));
  ASSERT_TRUE(WaitForWindow("Vantora 2012 HUD")) << "the run did not start\n" << Output();
  // The run ends by itself and the main window comes back.
  ASSERT_TRUE(WaitFor([&] { return !ResultsFileName().empty() && screen_input::WindowOrigin(kMainTitle, pid_) != wxDefaultPosition; }))
      << Output();
  EXPECT_NE(ResultsFileName().find("Fresh.fdr"), std::string::npos) << ResultsFileName();

  click(layout.Centre(5022));
  ASSERT_TRUE(WaitForWindow("About Vantora 2012")) << Output();
  ASSERT_TRUE(CloseByItsCloseBox("About Vantora 2012"));

  click(layout.Centre(5023));
  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Output();
  EXPECT_EQ(ExitCode(), 0) << Output();
}

}  // namespace
