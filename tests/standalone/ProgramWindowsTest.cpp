// The built program started as a person starts it, on a copy of the
// generated sample folder, driven through the X server: the pointer and the
// keys by XTest, the tray by a notification area of the test's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "common/ConfigFile.h"
#include "common/ErrorTable.h"
#include "common/KeyTable.h"
#include "controller/Aggregation.h"
#include "standalone/StandAloneFrame.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/standalone/ScreenInput.h"
#include "tests/standalone/TrayHost.h"
#include "tests/standalone/WindowManager.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/RunLoop.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;

// A loopback port nothing listens on: bound once and let go.
unsigned short UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  unsigned short port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}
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

  static std::string PlanText(const std::string& measure) { return testing_support::ShortPlanText(measure); }
  // The signed scenario "Fail" (signed: outside debug mode only signed
  // scenarios run), whose preparation fails with a script error.
  bool WriteFailingScenario() {
    ConfigFile failing;
    return failing.Load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Fail</name>"
                        "<version>1.0</version><timeout>60</timeout><miniters>1</miniters><opcount>1</opcount>"
                        "<calibration>1</calibration><initialize><script>/bin/sh -c \"exit 255\"</script>"
                        "</initialize><scripts><script>/bin/true</script></scripts><verify/></scenario>\n",
                        "scenario") &&
           failing.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()) && folder_.WriteFile("Scenarios/Fail/.keep", "") &&
           failing.Save("%BENCHMARK_DIR%/Scenarios/Fail/Fail.xml");
  }
  // The quick scenario's preparation, a checkpoint, and its measured script
  // in the iteration.
  static std::string QuickMeasure() {
    const std::string quick = testing_support::kQuickScenario;
    return "<scenario section=\"initialize\" group=\"DA\">" + quick +
           "</scenario><checkpoint/><iteration><scenario section=\"scripts\" group=\"DA\">" + quick +
           "</scenario></iteration>";
  }
  bool WritePlan(const std::string& measure) { return testing_support::WriteShortPlan(measure); }

  // Starts the program with `arguments` (each one word), its output going
  // to a file.
  bool Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    testing_support::ProgramCommand command{{programDir_ + "/Vantora 2012"}, environment, folder_.File("program-output")};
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

  // Opens the tray icon's menu and clicks its only item, "Stop"; false when
  // the menu never came.
  bool ClickTrayStop() {
    // A right click on the icon opens its menu; an icon that has only just
    // docked may miss the first one, so the click is repeated now and then
    // until the menu is there.
    wxRect menu;
    int polls = 0;
    if (!WaitFor([&] {
          menu = tray_->ShownPopupMenu();
          if (!menu.IsEmpty()) return true;
          if (polls++ % 50 == 0) {
            screen_input::MoveTo(tray_->IconCentre(0));
            Xdo({"click", "3"});
          }
          return false;
        }))
      return false;
    screen_input::ClickAt(wxPoint(menu.x + menu.width / 2, menu.y + menu.height / 2));
    return true;
  }

  // Which of the tray's two icons the notification area shows: pixels near
  // the icon's middle of the run icon's green against the idle icon's blue.
  enum class TrayIcon { kIdle, kRunning, kUnknown };
  TrayIcon ShownTrayIcon() const {
    if (!tray_ || tray_->IconCount() == 0) return TrayIcon::kUnknown;
    const wxPoint centre = tray_->IconCentre(0);
    const wxImage shown = screen_input::Grab(wxRect(centre.x - 8, centre.y - 8, 16, 16));
    int green = 0;
    int blue = 0;
    const auto near = [](const wxImage& image, int x, int y, const wxColour& colour) {
      return std::abs(image.GetRed(x, y) - colour.Red()) + std::abs(image.GetGreen(x, y) - colour.Green()) +
                 std::abs(image.GetBlue(x, y) - colour.Blue()) <
             60;
    };
    for (int x = 0; x < shown.GetWidth(); ++x)
      for (int y = 0; y < shown.GetHeight(); ++y) {
        green += near(shown, x, y, wxColour(0x2e, 0x9a, 0x3b));
        blue += near(shown, x, y, wxColour(0x1f, 0x4e, 0x9a));
      }
    if (green > 20 && blue == 0) return TrayIcon::kRunning;
    if (blue > 20 && green == 0) return TrayIcon::kIdle;
    return TrayIcon::kUnknown;
  }

  // A results file below Results other than those of `earlier` runs; ""
  // when there is none.
  std::string ResultsFileName(const std::vector<std::string>& earlier = {}) const {
    if (!fs::exists(folder_.File("Results"))) return std::string();
    for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
      if (entry.path().extension() == ".fdr" &&
          std::find(earlier.begin(), earlier.end(), entry.path().string()) == earlier.end())
        return entry.path().string();
    return std::string();
  }

  // Waits for the end of the run whose results file is `resultsFile`: its
  // log moved into its folder and its state file gone. The main window and
  // the tray's idle icon come back before that, while the program still
  // copies the log; whatever the test does to the run's files waits for
  // this.
  bool WaitForTheRunsEnd(const std::string& resultsFile) {
    const fs::path log = fs::path(resultsFile).parent_path() / "applog.txt";
    return WaitFor([&] { return fs::exists(log) && !fs::exists(folder_.File("bin/ctrstate.xml")); });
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
  ASSERT_TRUE(ClickTrayStop()) << "no tray menu";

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

// However a run ends after it failed (Cancel in the retry offer, or Stop
// from the tray), the progress display goes and the tray shows the idle
// icon, whether the reboot that follows happens or is only recorded.
TEST_F(ProgramWindowsTest, AnEndedRunShowsItsEndWhateverBecomesOfTheReboot) {
  ASSERT_TRUE(WriteFailingScenario());
  ASSERT_TRUE(WritePlan("<checkpoint/><scenario section=\"initialize\" group=\"DA\">"
                        "%BENCHMARK_DIR%/Scenarios/Fail/Fail.xml</scenario>"));
  const struct {
    const char* name;
    std::function<bool(const wxRect&)> end;
  } cases[] = {
      {"Escape in the retry offer",
       [](const wxRect& offer) {
         screen_input::MoveTo(wxPoint(offer.x + offer.width / 2, offer.y + offer.height / 2));
         return Xdo({"key", "Escape"});
       }},
      {"Stop from the tray", [this](const wxRect&) { return ClickTrayStop(); }},
  };
  tray_ = std::make_unique<TrayHost>(wxPoint(1150, 990));
  ASSERT_TRUE(tray_->IsReady());
  int round = 0;
  for (const auto& row : cases) {
    const std::string record = folder_.File("machine-" + std::to_string(round++));
    ASSERT_TRUE(Start({"-p", "Ended", "-r", "1", "-w", "300", "-v"}, {"VANTORA_MACHINE_CONTROL=record:" + record}))
        << row.name;
    wxRect offer;
    ASSERT_TRUE(WaitFor([&] {
      offer = screen_input::WindowRect("Vantora 2012", pid_);
      return offer.width > 100;
    })) << row.name << ": no retry offer\n" << Output();
    ASSERT_TRUE(WaitFor([&] { return ShownTrayIcon() == TrayIcon::kRunning; })) << row.name << ": no running icon";
    ASSERT_TRUE(screen_input::WindowOrigin("Vantora 2012 HUD", pid_) != wxDefaultPosition) << row.name;

    ASSERT_TRUE(row.end(offer)) << row.name;
    ASSERT_TRUE(WaitFor([&] { return folder_.ReadFile(fs::path(record).filename().string()).find("reboot") != std::string::npos; }))
        << row.name << ": no reboot asked for\n" << Output();
    EXPECT_TRUE(WaitFor([&] { return screen_input::WindowOrigin("Vantora 2012 HUD", pid_) == wxDefaultPosition; }))
        << row.name << ": the progress display stays";
    EXPECT_TRUE(WaitFor([&] { return ShownTrayIcon() == TrayIcon::kIdle; })) << row.name << ": the tray still shows a run";
    EXPECT_FALSE(Ended()) << row.name << ": the recorded reboot ended the program\n" << Output();
    program_.Kill();
    ASSERT_TRUE(WaitFor([&] { return tray_->IconCount() == 0; })) << row.name;
    // The next run starts from the beginning, with no earlier run to tell of.
    fs::remove(folder_.File("bin/ctrstate.xml"));
    fs::remove(folder_.File("bin/harstate.xml"));
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) fs::remove(fs::path(config) / "autostart/StartVantora.desktop");
  }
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
  // The measured script waits until the test has seen the run go on.
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path(), "seen-running"));
  const std::string measure = QuickMeasure();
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
  ASSERT_TRUE(folder_.WriteFile("seen-running", ""));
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

// A run started from the main window on a remote harness that cannot be
// reached ends with its message and brings the main window back in the
// middle of the screen.
TEST_F(ProgramWindowsTest, RemoteStartWithoutAServerBringsTheMainWindowBackCentred) {
  const std::string measure = "<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>";
  ASSERT_TRUE(WritePlan(measure));
  const Layout layout(PlanText(measure));
  ASSERT_TRUE(layout.IsOk());
  // Nothing listens on a port the kernel has just handed out and taken back.
  ASSERT_TRUE(Start({"-a", "127.0.0.1"}, {"VANTORA_HARNESS_PORT=" + std::to_string(UnusedPort())}));
  ASSERT_TRUE(WaitForWindow(kMainTitle)) << Output();
  screen_input::ClickAt(screen_input::WindowOrigin(kMainTitle, pid_) + layout.ProjectField());
  Xdo({"type", "--delay", "20", "Remote"});
  Xdo({"key", "Return"});
  ASSERT_TRUE(WaitForWindow("Vantora 2012 Error")) << Output();
  ASSERT_TRUE(CloseByItsCloseBox("Vantora 2012 Error"));
  wxRect main;
  ASSERT_TRUE(WaitFor([&] {
    main = screen_input::WindowRect(kMainTitle, pid_);
    return !main.IsEmpty();
  })) << Output();
  const wxSize screen = wxGetDisplaySize();
  EXPECT_LE(std::abs(main.x + main.width / 2 - screen.GetWidth() / 2), 1) << main.x << "," << main.y;
  EXPECT_LE(std::abs(main.y + main.height / 2 - screen.GetHeight() / 2), 1) << main.x << "," << main.y;
  EXPECT_FALSE(Ended());
}

// A harness server on loopback with a benchmark folder of its own, as on
// another machine: the real server program, started by a test and ended
// with it.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::string& root) : root_(root) {}
  ~LoopbackServer() { process_.Kill(); }

  // Installs and starts it; false when it does not listen.
  bool Start(const std::string& outputFile) {
    std::error_code error;
    fs::create_directories(root_ + "/program", error);
    if (error || !testing_support::CopyGeneratedSampleTree(Benchmark())) return false;
    fs::copy_file(VANTORA_SERVER_PROGRAM, root_ + "/program/Vantora 2012 Server", error);
    for (const char* library : {VANTORA_HALDRIN, VANTORA_HALDRIN_LOG, VANTORA_SIW})
      fs::create_symlink(library, root_ + "/program/" + fs::path(library).filename().string(), error);
    port_ = testing_support::FreeLoopbackPort();
    if (error || port_ == 0) return false;
    if (!process_.Start({{root_ + "/program/Vantora 2012 Server"},
                         {"BENCHMARK_DIR=" + Benchmark(), "VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(port_)},
                         outputFile}))
      return false;
    return testing_support::RunLoopUntil([&] { return testing_support::IsListening(port_) || process_.Ended(); },
                                         kLong) &&
           !process_.Ended();
  }
  std::string Benchmark() const { return root_ + "/benchmark"; }
  unsigned short Port() const { return port_; }

 private:
  std::string root_;
  unsigned short port_ = 0;
  testing_support::ChildProgram process_;
};

// In remote mode the main window stays shown while the run goes on: a
// second press of the run button, the exit button, Ctrl+Q and the close
// box neither start another run nor end the program; the tray offers its
// Stop, which ends the next run. The run completes with its scores, and the
// window works again.
TEST_F(ProgramWindowsTest, RemoteRunKeepsTheShownWindowFromEndingOrReplacingIt) {
  LoopbackServer server(folder_.File("server-machine"));
  ASSERT_TRUE(server.Start(folder_.File("server-output"))) << folder_.ReadFile("server-output");
  // The controller reads the scenario, the server's harness runs its scripts.
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path(), "seen-running"));
  ASSERT_TRUE(testing_support::WriteQuickScenario(server.Benchmark(), "seen-running"));
  const std::string measure = QuickMeasure();
  ASSERT_TRUE(WritePlan(measure));
  // Where the controls are; the window that tells goes before the tray
  // comes, which would otherwise dock its icon beside the program's.
  wxPoint projectField, runButton, exitButton, aboutButton;
  {
    const Layout layout(PlanText(measure));
    ASSERT_TRUE(layout.IsOk());
    projectField = layout.ProjectField();
    runButton = layout.Centre(5024);
    exitButton = layout.Centre(5023);
    aboutButton = layout.Centre(5022);
  }
  tray_ = std::make_unique<TrayHost>(wxPoint(1150, 990));
  ASSERT_TRUE(tray_->IsReady());
  ASSERT_TRUE(Start({"-a", "127.0.0.1", "-i", "1"}, {"VANTORA_HARNESS_PORT=" + std::to_string(server.Port())}));
  ASSERT_TRUE(WaitForWindow(kMainTitle)) << Output();
  const wxPoint origin = screen_input::WindowOrigin(kMainTitle, pid_);
  const auto click = [&](const wxPoint& at) { screen_input::ClickAt(origin + at); };
  click(projectField);
  Xdo({"type", "--delay", "20", "Remote"});
  click(runButton);
  ASSERT_TRUE(WaitForWindow("Vantora 2012 HUD")) << "the run did not start\n" << Output();
  // The run waits in its measured script once its results file is saved.
  ASSERT_TRUE(WaitFor([&] { return !ResultsFileName().empty(); })) << Output();
  const std::string resultsFile = ResultsFileName();
  EXPECT_TRUE(WaitFor([&] { return ShownTrayIcon() == TrayIcon::kRunning; })) << "the tray shows no run";

  click(runButton);
  click(exitButton);
  screen_input::MoveTo(origin + projectField);
  Xdo({"key", "ctrl+q"});
  screen_input::PressCloseBox(kMainTitle, pid_);
  // The About box opens after everything above was handled.
  click(aboutButton);
  ASSERT_TRUE(WaitForWindow("About Vantora 2012")) << Output();
  ASSERT_TRUE(CloseByItsCloseBox("About Vantora 2012"));
  EXPECT_FALSE(Ended()) << Output();
  EXPECT_NE(screen_input::WindowOrigin(kMainTitle, pid_), wxDefaultPosition) << "the main window went";
  EXPECT_EQ(ResultsFileName(), resultsFile) << "another run began";

  ASSERT_TRUE(folder_.WriteFile("server-machine/benchmark/seen-running", ""));
  ASSERT_TRUE(WaitFor([&] { return ShownTrayIcon() == TrayIcon::kIdle || Ended(); })) << Output();
  ASSERT_FALSE(Ended()) << Output();
  ResultsFile results;
  ASSERT_TRUE(WaitFor([&] { return results.Read(wxString::FromUTF8(resultsFile), true) && results.GetOverallScore() > 0; }))
      << Output();
  EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
  EXPECT_EQ(results.GetResults().size(), 1u);
  ASSERT_TRUE(WaitForTheRunsEnd(resultsFile)) << Output();
  size_t runs = 0;
  for (const auto& entry : fs::directory_iterator(folder_.File("Results"))) runs += entry.is_directory();
  EXPECT_EQ(runs, 1u);

  // The next run is ended by the tray's Stop, as a cancelled one, and the
  // window comes back to use.
  fs::remove(folder_.File("server-machine/benchmark/seen-running"));
  click(runButton);
  ASSERT_TRUE(WaitFor([&] {
    return !ResultsFileName({resultsFile}).empty() && ShownTrayIcon() == TrayIcon::kRunning;
  })) << Output();
  const std::string stoppedFile = ResultsFileName({resultsFile});
  ASSERT_TRUE(ClickTrayStop()) << "no tray menu";
  ResultsFile stopped;
  ASSERT_TRUE(WaitFor([&] { return stopped.Read(wxString::FromUTF8(stoppedFile), true) && stopped.GetErrorCode() != 0; }))
      << Output();
  EXPECT_EQ(stopped.GetErrorCode(), 2012) << stopped.GetErrorMessage();
  ASSERT_TRUE(WaitForTheRunsEnd(stoppedFile)) << Output();

  // With the runs over, the exit button ends the program again.
  click(exitButton);
  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Output();
  EXPECT_EQ(ExitCode(), 0) << Output();
}

// Under a window manager, Alt+F4 on the main window of a remote run is
// refused while the run goes on, and closes the program once it is over.
TEST_F(ProgramWindowsTest, AltF4ClosesARemoteRunsWindowOnlyOnceTheRunIsOver) {
  ASSERT_TRUE(folder_.WriteFile("manager/.keep", ""));
  WindowManager manager(folder_.File("manager"));
  ASSERT_TRUE(manager.Start()) << "openbox did not take the screen";
  LoopbackServer server(folder_.File("server-machine"));
  ASSERT_TRUE(server.Start(folder_.File("server-output"))) << folder_.ReadFile("server-output");
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path(), "seen-running"));
  ASSERT_TRUE(testing_support::WriteQuickScenario(server.Benchmark(), "seen-running"));
  ASSERT_TRUE(WritePlan(QuickMeasure()));
  ASSERT_TRUE(Start({"-a", "127.0.0.1", "-i", "1"}, {"VANTORA_HARNESS_PORT=" + std::to_string(server.Port())}));
  ASSERT_TRUE(WaitForWindow(kMainTitle)) << Output();
  const std::string main = screen_input::WindowId(kMainTitle, pid_);
  ASSERT_FALSE(main.empty());
  const auto pressAltF4 = [&] {
    Xdo({"windowactivate", "--sync", main});
    Xdo({"key", "alt+F4"});
  };
  // The keys go to the project name, where the program puts the focus.
  Xdo({"windowactivate", "--sync", main});
  Xdo({"type", "--delay", "20", "Managed"});
  Xdo({"key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return !ResultsFileName().empty(); })) << "the run did not start\n" << Output();

  pressAltF4();
  // The About box, asked for by a later key, shows after the close was
  // handled.
  Xdo({"key", "ctrl+a"});
  ASSERT_TRUE(WaitForWindow("About Vantora 2012")) << Output();
  ASSERT_TRUE(CloseByItsCloseBox("About Vantora 2012"));
  EXPECT_FALSE(Ended()) << "Alt+F4 ended the program during the run\n" << Output();

  ASSERT_TRUE(folder_.WriteFile("server-machine/benchmark/seen-running", ""));
  ResultsFile results;
  ASSERT_TRUE(WaitFor([&] {
    return results.Read(wxString::FromUTF8(ResultsFileName()), true) && results.GetOverallScore() > 0;
  })) << Output();
  EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
  // Once the run's end is handled, the window closes.
  ASSERT_TRUE(WaitFor([&] {
    if (!Ended()) pressAltF4();
    return Ended();
  })) << Output();
  EXPECT_EQ(ExitCode(), 0) << Output();
}

// The window manager's close (Alt+F4) on the progress display is refused:
// the display stays for this run and slides in again for the next one.
TEST_F(ProgramWindowsTest, ProgressDisplayOutlivesTheWindowManagersClose) {
  ASSERT_TRUE(folder_.WriteFile("manager/.keep", ""));
  WindowManager manager(folder_.File("manager"));
  ASSERT_TRUE(manager.Start()) << "openbox did not take the screen";
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path(), "go-on"));
  const std::string measure = QuickMeasure();
  ASSERT_TRUE(WritePlan(measure));
  const Layout layout(PlanText(measure));
  ASSERT_TRUE(layout.IsOk());
  ASSERT_TRUE(Start({"-i", "1"}));
  ASSERT_TRUE(WaitForWindow(kMainTitle)) << Output();
  const auto click = [&](const wxPoint& at) { screen_input::ClickAt(screen_input::WindowOrigin(kMainTitle, pid_) + at); };
  click(layout.ProjectField());
  Xdo({"type", "--delay", "20", "Shown"});
  // Each run has a folder of its own; the earlier ones stay as they are.
  std::vector<std::string> earlier;
  for (int run = 1; run <= 2; ++run) {
    click(layout.Centre(5024));
    ASSERT_TRUE(WaitForWindow("Vantora 2012 HUD")) << "run " << run << ": no progress display\n" << Output();
    ASSERT_TRUE(WaitFor([&] { return !ResultsFileName(earlier).empty(); })) << Output();
    const std::string resultsFile = ResultsFileName(earlier);
    if (run == 1) {
      const std::string hud = screen_input::WindowId("Vantora 2012 HUD", pid_);
      ASSERT_FALSE(hud.empty());
      Xdo({"windowactivate", "--sync", hud});
      Xdo({"key", "alt+F4"});
      // A display closed for good would be missing from the next run.
      EXPECT_NE(screen_input::WindowOrigin("Vantora 2012 HUD", pid_), wxDefaultPosition) << "Alt+F4 closed it";
    }
    ASSERT_TRUE(folder_.WriteFile("go-on", ""));
    ASSERT_TRUE(WaitFor([&] { return screen_input::WindowOrigin(kMainTitle, pid_) != wxDefaultPosition; }))
        << "run " << run << " did not end\n" << Output();
    ASSERT_TRUE(WaitForTheRunsEnd(resultsFile)) << "run " << run << " did not end\n" << Output();
    fs::remove(folder_.File("go-on"));
    earlier.push_back(resultsFile);
  }
  EXPECT_FALSE(Ended()) << Output();
}

// Started without arguments, the program's keyboard focus is in the project
// name: typed keys make the name and Return starts the run, with a window
// manager and without one (keys then go to the window under the pointer).
TEST_F(ProgramWindowsTest, KeysTypedAtTheStartGoIntoTheProjectName) {
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path()));
  const std::string quick = testing_support::kQuickScenario;
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">" + quick +
                        "</scenario><iteration><scenario section=\"scripts\" group=\"DA\">" + quick +
                        "</scenario></iteration>"));
  ASSERT_TRUE(folder_.WriteFile("manager/.keep", ""));
  for (const bool managed : {false, true}) {
    const char* name = managed ? "under a window manager" : "on a bare X server";
    WindowManager manager(folder_.File("manager"));
    if (managed) {
      ASSERT_TRUE(manager.Start()) << "openbox did not take the screen";
    }
    fs::remove_all(folder_.File("Results"));
    ASSERT_TRUE(Start({"-i", "1"})) << name;
    ASSERT_TRUE(WaitForWindow(kMainTitle)) << name << "\n" << Output();
    const wxRect main = screen_input::WindowRect(kMainTitle, pid_);
    // Over the picture at the bottom left, away from every control.
    screen_input::MoveTo(wxPoint(main.x + 40, main.GetBottom() - 40));
    if (managed) {
      ASSERT_TRUE(WaitFor([&] {
        return screen_input::XdoOutput({"getactivewindow"}) == screen_input::WindowId(kMainTitle, pid_);
      })) << name << ": the window manager never activated the window";
    }
    Xdo({"type", "--delay", "20", "Typed"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] {
      return ResultsFileName().find("Typed.fdr") != std::string::npos ||
             screen_input::WindowOrigin("Vantora 2012 Error", pid_) != wxDefaultPosition;
    })) << name << "\n" << Output();
    EXPECT_NE(ResultsFileName().find("Typed.fdr"), std::string::npos) << name << ": " << ResultsFileName();
    EXPECT_EQ(screen_input::WindowOrigin("Vantora 2012 Error", pid_), wxDefaultPosition) << name;
    program_.Kill();
    fs::remove(folder_.File("bin/ctrstate.xml"));
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) fs::remove(fs::path(config) / "autostart/StartVantora.desktop");
    manager.Stop();
  }
}

// A reboot the machine refuses, at the end of a failed run or as a step of
// the plan: the person is told (unattended: on the standard error output)
// which operation was refused, why, and that the run goes on after a restart
// by hand; the program ends with status 1 and keeps the run for that
// restart, whose start then takes the run up as after a reboot.
TEST_F(ProgramWindowsTest, RefusedRebootIsToldAndTheRunWaitsForTheRestartByHand) {
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path()));
  ASSERT_TRUE(WriteFailingScenario());
  const std::string quick = testing_support::kQuickScenario;
  const std::string measured = "<scenario section=\"initialize\" group=\"DA\">" + quick +
                               "</scenario><iteration><scenario section=\"scripts\" group=\"DA\">" + quick +
                               "</scenario></iteration>";
  const struct {
    const char* name;
    std::string measure;
    int errorCode;  // of the run the restart ends
  } cases[] = {
      {"the reboot after a failed run",
       "<checkpoint/><scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Fail/Fail.xml</scenario>",
       ERROR_SCRIPT_EXITED},
      {"the plan's reboot step", "<checkpoint/><reboot/>" + measured, 0},
  };
  const fs::path entry = fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart/StartVantora.desktop";
  for (const auto& row : cases) {
    ASSERT_TRUE(WritePlan(row.measure)) << row.name;
    fs::remove_all(folder_.File("Results"));
    ASSERT_TRUE(Start({"-p", "Refused", "-i", "1", "-r", "0"}, {"VANTORA_MACHINE_CONTROL=deny", "VANTORA_UNATTENDED=1"}))
        << row.name;
    ASSERT_TRUE(WaitFor([&] { return Ended(); })) << row.name << ": the program waits for good\n" << Output();
    EXPECT_EQ(ExitCode(), 1) << row.name << "\n" << Output();
    const std::string output = Output();
    EXPECT_NE(output.find("Vantora 2012 Error: The machine refused to reboot: machine operations are denied here"),
              std::string::npos)
        << row.name << "\n" << output;
    EXPECT_NE(output.find("The run goes on after the machine is restarted by hand"), std::string::npos)
        << row.name << "\n" << output;
    EXPECT_NE(folder_.ReadFile("bin/applog.txt").find("ActionReboot::PostWork: Unable to reboot"), std::string::npos)
        << row.name;
    ControllerState saved;
    ASSERT_TRUE(saved.Read(wxString::FromUTF8(folder_.File("bin/ctrstate.xml")), true)) << row.name;
    EXPECT_TRUE(saved.GetResume()) << row.name;
    ASSERT_TRUE(fs::exists(entry)) << row.name << ": the log-on entry went";

    // The machine restarted by hand: the log-on entry starts the program.
    const std::string record = folder_.File("machine-record");
    ASSERT_TRUE(Start({}, {"VANTORA_MACHINE_CONTROL=record:" + record, "VANTORA_UNATTENDED=1"})) << row.name;
    ASSERT_TRUE(WaitFor([&] { return Ended(); })) << row.name << "\n" << Output();
    EXPECT_EQ(ExitCode(), 0) << row.name << "\n" << Output();
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8(ResultsFileName()), true)) << row.name << "\n" << Output();
    EXPECT_EQ(results.GetErrorCode(), row.errorCode) << row.name << ": " << results.GetErrorMessage();
    EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml"))) << row.name;
    EXPECT_FALSE(fs::exists(entry)) << row.name;
  }
}

}  // namespace
