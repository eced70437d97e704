// The controller over a whole run against an in-process harness that answers
// at once, under each scenario's own name: per iteration 10 one-script
// scenarios, each followed by one checkpoint and one settings step, after
// this machine's own system description, as the harness takes it.
//
// controller ITERATIONS [tcp]: the harness is reached through the in-process
// channel, or over TCP on loopback as a remote harness is. Prints the run's
// wall seconds; the mean thread CPU and wall milliseconds of the controller's
// own share of a step after a scenario answer (from the answer leaving the
// harness to the next request arriving: it adds the result and saves the
// results file) over the first and the last tenth of the run; the bytes the
// process wrote during the run; the size of the final results file; and the
// number of distinct scenario names the results file holds.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "Measures.h"
#include "bench/ControllerRunFixture.h"

using namespace controller_bench;

namespace {

// What the process has written so far through write calls.
long long WrittenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

uintmax_t ResultsFileSize(const std::filesystem::path& root) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Results", error))
    if (entry.path().extension() == ".fdr") return entry.file_size(error);
  return 0;
}

}  // namespace

int MeasureController(int argc, char** argv) {
  const int iterations = argc > 0 ? std::max(10, std::atoi(argv[0])) : 100;
  const bool overTcp = argc > 1 && std::string(argv[1]) == "tcp";
  const std::filesystem::path root =
      MakeBenchmarkFolder((std::filesystem::temp_directory_path() / "vantora-measure-XXXXXX").string(), 1);
  if (root.empty()) return 1;
  if (SystemDescription().empty()) {
    std::fprintf(stderr, "this machine's system description cannot be taken\n");
    return 1;
  }

  // The console loop of the application's traits: a GUI loop would need a
  // display.
  wxAppConsole* app = wxAppConsole::GetInstance();
  wxAppTraits* traits = app != nullptr ? app->GetTraits() : nullptr;
  if (traits == nullptr) return 1;
  std::unique_ptr<wxEventLoopBase> loop(traits->CreateEventLoop());
  wxEventLoopActivator activator(loop.get());
  std::vector<double> wall;
  std::vector<double> cpu;
  size_t names = 0;
  double runSeconds = 0;
  long long written = 0;
  {
    InstantHarness harness(overTcp);
    const long long writtenBefore = WrittenBytes();
    const auto start = Clock::now();
    if (!RunThePlan(harness, iterations)) {
      std::fprintf(stderr, "the controller could not reach the harness\n");
      return 1;
    }
    runSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    written = WrittenBytes() - writtenBefore;
    for (size_t k = 1; k < harness.arrived.size(); ++k) {
      if (harness.types[k - 1] != REQUEST_SCENARIO) continue;
      wall.push_back(std::chrono::duration<double, std::milli>(harness.arrived[k] - harness.answered[k - 1]).count());
      cpu.push_back((harness.arrivedCpu[k] - harness.answeredCpu[k - 1]) * 1000.0);
    }
    names = std::set<wxString>(harness.names.begin(), harness.names.end()).size();
  }
  const uintmax_t fileSize = ResultsFileSize(root);
  std::error_code error;
  std::filesystem::remove_all(root, error);
  const size_t window = wall.size() / 10;
  if (window == 0) return 1;
  auto mean = [window](const std::vector<double>& values, size_t from) {
    double sum = 0;
    for (size_t k = from; k < from + window; ++k) sum += values[k];
    return sum / static_cast<double>(window);
  };
  if (std::getenv("VANTORA_MEASURE_STEPS") != nullptr)
    for (size_t k = 0; k < wall.size(); ++k) std::fprintf(stderr, "%zu %.3f %.3f\n", k, wall[k], cpu[k]);
  std::printf("%.6f %.3f %.3f %.3f %.3f %lld %ju %zu\n", runSeconds, mean(cpu, 0), mean(cpu, wall.size() - window),
              mean(wall, 0), mean(wall, wall.size() - window), written, fileSize, names);
  return 0;
}
