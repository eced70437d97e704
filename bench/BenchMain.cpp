/*
 * Sets up wxWidgets with logging off, then lets Google Benchmark parse arguments, returning 1 on
 * unknown ones, and run.
 */
#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv) {
  wxInitializer initializer;
  wxLog::EnableLogging(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
