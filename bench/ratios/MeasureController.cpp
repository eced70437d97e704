// The controller's own time per step over a whole run against an in-process
// harness that answers at once: 50 checkpoint and 50 settings steps and 10
// one-script scenarios per iteration over 3 iterations, after a system
// description of about 1 MB. A step's own time runs from the answer to the
// step before to the request of this one; printed as the mean wall-clock and
// thread CPU milliseconds of the first and the last 30 steps, then the steps.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "Measures.h"
#include "bench/ControllerRunFixture.h"

using namespace controller_bench;

int MeasureController(int, char**) {
  const std::filesystem::path root =
      MakeBenchmarkFolder((std::filesystem::temp_directory_path() / "vantora-measure-XXXXXX").string());
  if (root.empty()) return 1;

  // The console loop of the application's traits: a GUI loop would need a
  // display.
  wxAppTraits* traits = wxTheApp != nullptr ? wxTheApp->GetTraits() : nullptr;
  if (traits == nullptr) return 1;
  std::unique_ptr<wxEventLoopBase> loop(traits->CreateEventLoop());
  wxEventLoopActivator activator(loop.get());
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<uint32_t> types;  // of the request whose answer each step follows
  {
    InstantHarness harness;
    RunThePlan(harness);
    for (size_t k = 1; k < harness.arrived.size(); ++k) {
      wall.push_back(std::chrono::duration<double, std::milli>(harness.arrived[k] - harness.answered[k - 1]).count());
      cpu.push_back((harness.arrivedCpu[k] - harness.answeredCpu[k - 1]) * 1000.0);
      types.push_back(harness.types[k - 1]);
    }
  }
  std::error_code error;
  std::filesystem::remove_all(root, error);
  // The first two are the options and the system description step, each
  // once per run; the first window starts with the step after them.
  const size_t window = std::min<size_t>(30, (wall.size() - 2) / 2);
  if (wall.size() < 4) return 1;
  auto mean = [window](const std::vector<double>& values, size_t from) {
    double sum = 0;
    for (size_t k = from; k < from + window; ++k) sum += values[k];
    return sum / static_cast<double>(window);
  };
  if (std::getenv("VANTORA_MEASURE_STEPS") != nullptr)
    for (size_t k = 0; k < wall.size(); ++k) std::fprintf(stderr, "%zu %.3f %.3f after %#x\n", k, wall[k], cpu[k], types[k]);
  std::printf("%.3f %.3f %.3f %.3f %zu\n", mean(wall, 2), mean(wall, wall.size() - window), mean(cpu, 2),
              mean(cpu, cpu.size() - window), wall.size() + 1);
  return 0;
}
