// Script start through the harness server program, as a remote run takes
// it: `Vantora 2012 Server` started as a process of its own (it needs an X
// display: its window shows every status line), a controller's end that
// connects over TCP on loopback, and one scenario request of N scripts that
// each run /bin/true, timed from the request to its answer.
//
// served N SERVER_PROGRAM HALDRIN_LIBRARY: prints the seconds per script.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "Measures.h"
#include "common/ClientMessage.h"
#include "common/MessageTypes.h"

// The server's environment starts from a copy of this process's own, read through environ.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The controller's end of the channel: it reads each socket input, records when the scenario
// answer arrived and its status, and stops the active event loop so Run returns.
class ServedController : public wxEvtHandler {
 public:
  ServedController() { Bind(wxEVT_SOCKET, &ServedController::OnSocket, this); }
  // Null before the channel exists and after the run, so OnSocket ignores events outside it.
  Message* channel = nullptr;
  bool answered = false;
  // Stays -2 unless an answer's status is read, which the failure message then prints.
  int status = -2;
  Clock::time_point answeredAt;

 private:
  void OnSocket(wxSocketEvent& event) {
    if (event.GetSocketEvent() != wxSOCKET_INPUT || channel == nullptr) return;
    // Taken before Receive, so decoding the answer is not counted in its time.
    const Clock::time_point now = Clock::now();
    MessageData record;
    if (!channel->Receive(record, 0)) return;
    wxString text;
    if (std::getenv("VANTORA_MEASURE_SERVER_OUTPUT") != nullptr && record.GetString("msg", text))
      std::fprintf(stderr, "%s\n", text.utf8_str().data());
    // Any other message is skipped and the wait goes on.
    if (record.GetType() != GetResponseId(REQUEST_SCENARIO)) return;
    answered = true;
    answeredAt = now;
    record.GetInt(wxS("status"), status);
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->ScheduleExit();
  }
};

// Binding to port 0 on loopback lets the system choose a free port; the probe closes when it goes
// out of scope, leaving the port for the server, and 0 means none was found.
unsigned short FreePort() {
  wxIPV4address address;
  address.Hostname("127.0.0.1");
  address.Service(0);
  wxSocketServer probe(address);
  wxIPV4address bound;
  return probe.IsOk() && probe.GetLocal(bound) ? bound.Service() : 0;
}

// Starts the server with stdout and stderr both going to server-output in root, its benchmark and
// store folders under root, listening on the given loopback port; returns its pid, or -1 when
// spawning fails.
pid_t StartServer(const std::string& program, const std::string& root, unsigned short port) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.push_back("BENCHMARK_DIR=" + root + "/benchmark");
  environment.push_back("HALDRIN_DIR=" + root + "/store");
  environment.push_back("VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(port));
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program;
  // The scenario goes unsigned, as in the harness's debug mode, which the
  // server only allows when asked to.
  std::string allowDebug = "--allow-debug";
  char* argv[] = {path.data(), allowDebug.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = root + "/server-output";
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

int MeasureServed(int argc, char** argv) {
  if (argc < 3) return 2;
  const int scripts = std::atoi(argv[0]);
  char pattern[] = "/tmp/vantora-served-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  std::error_code error;
  fs::create_directories(root + "/benchmark/bin", error);
  fs::create_directories(root + "/store", error);
  fs::create_directories(root + "/program", error);
  // The server loads the logging library from its own folder.
  const std::string program = root + "/program/Vantora 2012 Server";
  fs::copy_file(argv[1], program, error);
  fs::create_symlink(argv[2], root + "/program/Haldrin.so", error);
  const unsigned short port = FreePort();
  // Without a port no server starts, result stays 1 and only the folder is removed.
  const pid_t server = port == 0 ? -1 : StartServer(program, root, port);
  int result = 1;
  if (server > 0) {
    wxAppConsole* app = wxAppConsole::GetInstance();
    wxAppTraits* traits = app != nullptr ? app->GetTraits() : nullptr;
    std::unique_ptr<wxEventLoopBase> loop(traits != nullptr ? traits->CreateEventLoop() : nullptr);
    wxEventLoopActivator activator(loop.get());
    ServedController controller;
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    address.Service(port);
    // controller is the channel's event handler, so its OnSocket gets the channel's socket events.
    ClientMessage channel(&controller, CONTROLLER_CHANNEL_ID, address, CLIENT_CONNECT_TIMEOUT);
    controller.channel = &channel;
    bool connected = false;
    // The server needs time to start listening: up to 300 tries 50 ms apart, about 15 seconds plus
    // any connect timeouts.
    for (int attempt = 0; attempt < 300 && !connected; ++attempt) {
      connected = channel.Connect();
      if (!connected) usleep(50000);
    }
    if (connected) {
      std::string list;
      for (int i = 0; i < scripts; ++i) list += "<script>/bin/true</script>";
      // Settings go first: debug lets the server accept the unsigned scenario, and verbose follows
      // the same variable that prints the server's messages.
      MessageData settings(REQUEST_SET_OPTIONS);
      settings.SetBool("debug", true);
      settings.SetBool("verbose", std::getenv("VANTORA_MEASURE_SERVER_OUTPUT") != nullptr);
      MessageData request(REQUEST_SCENARIO);
      request.SetString("scenario", wxString::FromUTF8("<scenario><name>Bench</name><timeout>600</timeout><scripts>" +
                                                       list + "</scripts></scenario>"));
      request.SetString("section", "scripts");
      request.SetLong("scriptcount", 0);
      request.SetLong("totalscripts", scripts);
      channel.Send(settings, true, 0);
      // Timed from after the settings are sent, so the per-script figure is the scenario's alone:
      // 2 s for 200 scripts prints 0.01.
      const Clock::time_point sent = Clock::now();
      channel.Send(request, true, 0);
      // If no answer comes in 300000 ms, five minutes, the timer stops the loop with answered
      // still false.
      wxTimer guard;
      guard.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop->ScheduleExit(); });
      guard.StartOnce(300000);
      loop->Run();
      // Only an answer with status 0 counts as a measurement.
      if (controller.answered && controller.status == 0) {
        std::printf("%.9f\n", std::chrono::duration<double>(controller.answeredAt - sent).count() / scripts);
        result = 0;
      } else {
        std::fprintf(stderr, "the server did not answer the scenario request (status %d)\n", controller.status);
        if (std::getenv("VANTORA_MEASURE_SERVER_OUTPUT") != nullptr)
          std::system(("cat '" + root + "/server-output' >&2").c_str());
      }
      channel.Disconnect(-1);
    } else {
      std::fprintf(stderr, "no connection to the server (is there an X display?)\n");
    }
    controller.channel = nullptr;
    // SIGTERM, then up to 100 polls 50 ms apart (5 s) for it to end, then SIGKILL and a blocking
    // wait, so the server has gone before its folder is removed.
    kill(server, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 100 && waitpid(server, &status, WNOHANG) == 0; ++waited) usleep(50000);
    if (waitpid(server, &status, WNOHANG) == 0) {
      kill(server, SIGKILL);
      waitpid(server, &status, 0);
    }
  }
  // Reached on every path after mkdtemp succeeded, removing the copied program, store and output.
  fs::remove_all(root, error);
  return result;
}
