// A scenario section run through a real harness and in-process channel pair,
// against the bare cost of starting and reaping the same programs.
//
// BM_ScenarioScriptCost: a "scripts" section of 200 scripts that each run
// /bin/true, against 200 plain fork/exec/wait of /bin/true in the same
// process. The harness's cost per script must stay under 1.5 times the bare
// cost (counter "ratio").
//
// BM_ScenarioPause: a script with an idle time of 1000 ms; the next script
// must start 1.000 to 1.020 s after the section started (counter
// "pause_s").
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "common/LocalMessage.h"
#include "harness/Harness.h"
#include "platform/Platform.h"
#include "platform/ProcessLauncher.h"
#include "platform/SteadyClock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScripts = 200;

class ControllerEnd : public wxEvtHandler {
 public:
  ControllerEnd() { Bind(wxEVT_SOCKET, &ControllerEnd::OnSocket, this); }

  LocalMessage* channel = nullptr;
  bool answered = false;
  int status = -2;
  // When the section started (first progress update) and when each script
  // was named in the status line.
  Clock::time_point started;
  std::vector<Clock::time_point> scriptsNamed;

 private:
  void OnSocket(wxSocketEvent& event) {
    if (event.GetSocketEvent() != wxSOCKET_INPUT) return;
    const Clock::time_point now = Clock::now();
    MessageData record;
    if (!channel->Receive(record, 0)) return;
    if (record.GetType() == GetResponseId(REQUEST_SCENARIO)) {
      answered = true;
      record.GetInt("status", status);
      if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->ScheduleExit();
      return;
    }
    if (record.GetType() != MESSAGE_TYPE_STATUS) return;
    bool valid = false;
    if (record.GetBool("progressValid", valid) && valid && started == Clock::time_point()) started = now;
    wxString text;
    if (record.GetBool("statusmessageValid", valid) && valid && record.GetString("statusmessage", text) &&
        !text.StartsWith("Pause"))
      scriptsNamed.push_back(now);
  }
};

// Runs one scenario request through a fresh harness; false when it did not
// answer with status 0 within a minute.
bool RunSection(const std::string& scripts, ControllerEnd& controller) {
  platform::ProcessLauncher launcher;
  platform::SteadyClock clock;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard(launcher);
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard(clock);
  auto harness = std::make_unique<Harness>();
  LocalMessage controllerChannel(&controller, CONTROLLER_CHANNEL_ID, nullptr);
  auto* harnessChannel = new LocalMessage(harness.get(), HARNESS_CHANNEL_ID, &controllerChannel);
  harness->SetMessage(std::unique_ptr<Message>(harnessChannel));
  controllerChannel.Connect();
  harnessChannel->Connect();
  controller.channel = &controllerChannel;

  MessageData request(REQUEST_SCENARIO);
  request.SetString("scenario", wxString::FromUTF8("<scenario><name>Bench</name><timeout>600</timeout><scripts>" +
                                                   scripts + "</scripts></scenario>"));
  request.SetString("section", "scripts");
  request.SetLong("scriptcount", 0);
  request.SetLong("totalscripts", kScripts);
  // Debug mode: the scenario is not signed.
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("debug", true);
  controllerChannel.Send(settings, true, 0);
  controllerChannel.Send(request, true, 0);

  // The application's main loop, as in the programs: the toolkit wakes only
  // that loop when a child ends.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxEventLoopBase::GetActive()->ScheduleExit(); });
  guard.StartOnce(60000);
  wxAppConsole::GetInstance()->MainLoop();
  harness.reset();
  wxAppConsole::GetInstance()->ProcessPendingEvents();
  return controller.answered && controller.status == 0;
}

double BareSecondsPerScript() {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kScripts; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/true", "/bin/true", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return -1.0;
    waitpid(pid, nullptr, 0);
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / kScripts;
}

void BM_ScenarioScriptCost(benchmark::State& state) {
  std::string scripts;
  for (int i = 0; i < kScripts; ++i) scripts += "<script>/bin/true</script>";
  double harnessTotal = 0.0;
  double bareTotal = 0.0;
  for (auto _ : state) {
    ControllerEnd controller;
    const Clock::time_point start = Clock::now();
    if (!RunSection(scripts, controller)) {
      state.SkipWithError("the scenario request failed");
      return;
    }
    harnessTotal += std::chrono::duration<double>(Clock::now() - start).count() / kScripts;
    bareTotal += BareSecondsPerScript();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["harness_us_per_script"] = harnessTotal / runs * 1e6;
  state.counters["bare_us_per_script"] = bareTotal / runs * 1e6;
  state.counters["ratio"] = harnessTotal / bareTotal;
}
BENCHMARK(BM_ScenarioScriptCost)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScenarioPause(benchmark::State& state) {
  double longest = 0.0;
  double shortest = 1e9;
  for (auto _ : state) {
    ControllerEnd controller;
    if (!RunSection("<script>/bin/true</script><idle time=\"1000\"/><script>/bin/true</script>", controller) ||
        controller.scriptsNamed.size() != 2) {
      state.SkipWithError("the scenario request failed");
      return;
    }
    const double pause = std::chrono::duration<double>(controller.scriptsNamed[1] - controller.started).count();
    longest = std::max(longest, pause);
    shortest = std::min(shortest, pause);
  }
  state.counters["pause_s_min"] = shortest;
  state.counters["pause_s_max"] = longest;
}
BENCHMARK(BM_ScenarioPause)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
