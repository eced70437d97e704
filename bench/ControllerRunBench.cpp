// A whole run against an in-process harness that answers at once: 50
// checkpoint steps and 10 one-script scenarios per iteration over 3
// iterations, after a system description of about 1 MB. The controller's own
// time per step (from one answer leaving the harness to the next request
// arriving) is reported for the first and the last 30 steps of the run: the
// two must stay close, whatever the number of results already held.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "bench/ControllerRunFixture.h"

namespace {

using namespace controller_bench;

void BM_ControllerRun(benchmark::State& state) {
  const std::filesystem::path root =
      MakeBenchmarkFolder((std::filesystem::temp_directory_path() / "vantora-bench-XXXXXX").string());
  if (root.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }

  // The console loop of the application's traits: a GUI loop would need a
  // display.
  wxAppConsole* app = wxAppConsole::GetInstance();
  wxAppTraits* traits = app != nullptr ? app->GetTraits() : nullptr;
  if (traits == nullptr) {
    state.SkipWithError("no application object");
    return;
  }
  std::unique_ptr<wxEventLoopBase> loop(traits->CreateEventLoop());
  wxEventLoopActivator activator(loop.get());
  double firstMean = 0;
  double lastMean = 0;
  size_t steps = 0;
  for (auto _ : state) {
    InstantHarness harness;
    RunThePlan(harness);

    // The controller's share of step k: from the answer to step k-1 to the
    // request of step k.
    std::vector<double> own;
    for (size_t k = 1; k < harness.arrived.size(); ++k)
      own.push_back(std::chrono::duration<double, std::micro>(harness.arrived[k] - harness.answered[k - 1]).count());
    const size_t window = std::min<size_t>(30, own.size() / 2);
    double first = 0, last = 0;
    // Step 1 carries the system description; the window starts after it.
    for (size_t k = 1; k <= window; ++k) first += own[k];
    for (size_t k = own.size() - window; k < own.size(); ++k) last += own[k];
    firstMean = window ? first / window : 0;
    lastMean = window ? last / window : 0;
    steps = harness.arrived.size();
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["first_us_per_step"] = firstMean;
  state.counters["last_us_per_step"] = lastMean;
  std::error_code error;
  std::filesystem::remove_all(root, error);
}

BENCHMARK(BM_ControllerRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
