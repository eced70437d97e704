// The system description of the machine that runs the benchmark: the
// library's report alone, and the whole description with the probes over
// the machine's own files. Input is blocked while the harness takes it, so
// it must stay well under a second; on a typical machine it takes tens of
// milliseconds.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/MachineDescription.h"
#include "sysdesc/SysDesController.h"

namespace {

void BM_SystemDescription(benchmark::State& state) {
  // Only the readers of the machine: nothing here writes.
  machine_description::MachineReaders readers;
  size_t bytes = 0;
  for (auto _ : state) {
    SysDesController controller(VANTORA_SIW_LIBRARY);
    if (!controller.QuerySysDesc(true)) {
      state.SkipWithError("no system description");
      return;
    }
    bytes = controller.GetDocumentText().length();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["characters"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SystemDescription)->Unit(benchmark::kMillisecond);

}  // namespace
