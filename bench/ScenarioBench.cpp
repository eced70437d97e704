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

#include "bench/ScriptSectionRun.h"

namespace {

using Clock = std::chrono::steady_clock;
using script_section::ControllerEnd;

constexpr int kScripts = 200;

// Runs one scenario request through a fresh harness; false when it did not
// answer with status 0 within a minute.
bool RunSection(const std::string& scripts, ControllerEnd& controller) {
  return script_section::RunSection(scripts, kScripts, controller, 60000);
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
