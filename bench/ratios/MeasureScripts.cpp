// The harness's cost per script: a "scripts" section of N scripts that each
// run /bin/true, through a real harness and in-process channel pair, timed
// from the request to the answer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "Measures.h"
#include "common/LocalMessage.h"
#include "harness/Harness.h"
#include "platform/Platform.h"
#include "platform/ProcessLauncher.h"
#include "platform/SteadyClock.h"

namespace {

class ControllerEnd : public wxEvtHandler {
 public:
  ControllerEnd() { Bind(wxEVT_SOCKET, &ControllerEnd::OnSocket, this); }

  LocalMessage* channel = nullptr;
  bool answered = false;
  int status = -2;

 private:
  void OnSocket(wxSocketEvent& event) {
    if (event.GetSocketEvent() != wxSOCKET_INPUT) return;
    MessageData record;
    if (!channel->Receive(record, 0)) return;
    if (record.GetType() != GetResponseId(REQUEST_SCENARIO)) return;
    answered = true;
    record.GetInt("status", status);
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->ScheduleExit();
  }
};

}  // namespace

int MeasureScripts(int argc, char** argv) {
  const int scripts = argc > 0 ? std::atoi(argv[0]) : 200;
  // The logging library's store, as the harness needs one for a section.
  char store[] = "/tmp/vantora-scripts-XXXXXX";
  if (mkdtemp(store) == nullptr) return 1;
  setenv("HALDRIN_DIR", store, 1);
  struct RemoveStore {
    const char* path;
    ~RemoveStore() { std::filesystem::remove_all(path); }
  } removeStore{store};
  platform::ProcessLauncher launcher;
  platform::SteadyClock clock;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard(launcher);
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard(clock);
  auto harness = std::make_unique<Harness>();
  ControllerEnd controller;
  LocalMessage controllerChannel(&controller, CONTROLLER_CHANNEL_ID, nullptr);
  auto* harnessChannel = new LocalMessage(harness.get(), HARNESS_CHANNEL_ID, &controllerChannel);
  harness->SetMessage(std::unique_ptr<Message>(harnessChannel));
  controllerChannel.Connect();
  harnessChannel->Connect();
  controller.channel = &controllerChannel;

  std::string list;
  for (int i = 0; i < scripts; ++i) list += "<script>/bin/true</script>";
  MessageData request(REQUEST_SCENARIO);
  request.SetString("scenario", wxString::FromUTF8("<scenario><name>Bench</name><timeout>600</timeout><scripts>" +
                                                   list + "</scripts></scenario>"));
  request.SetString("section", "scripts");
  request.SetLong("scriptcount", 0);
  request.SetLong("totalscripts", scripts);
  // Debug mode: the scenario is not signed.
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("debug", true);
  controllerChannel.Send(settings, true, 0);

  const auto start = std::chrono::steady_clock::now();
  controllerChannel.Send(request, true, 0);
  // The application's main loop, as in the programs.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxEventLoopBase::GetActive()->ScheduleExit(); });
  guard.StartOnce(120000);
  wxAppConsole::GetInstance()->MainLoop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  harness.reset();
  if (!controller.answered || controller.status != 0) {
    std::fprintf(stderr, "the scenario request failed\n");
    return 1;
  }
  std::printf("%.9f\n", seconds / scripts);
  return 0;
}
