// The harness's cost per script: a "scripts" section of N scripts that each
// run /bin/true, through a real harness and in-process channel pair, timed
// from the request to the answer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Measures.h"
#include "bench/ScriptSectionRun.h"

int MeasureScripts(int argc, char** argv) {
  const int scripts = argc > 0 ? std::atoi(argv[0]) : 200;
  std::string list;
  for (int i = 0; i < scripts; ++i) list += "<script>/bin/true</script>";
  script_section::ControllerEnd controller;
  if (!script_section::RunSection(list, scripts, controller, 120000)) {
    std::fprintf(stderr, "the scenario request failed\n");
    return 1;
  }
  const double seconds = std::chrono::duration<double>(controller.answeredAt - controller.sent).count();
  std::printf("%.9f\n", seconds / scripts);
  return 0;
}
