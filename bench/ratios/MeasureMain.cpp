/*
 * Entry point of the measuring tool: after initialising wxWidgets and turning logging off, it
 * looks the first argument up in the table of measures and runs that one with the remaining
 * arguments, returning its result as the exit status; an unknown or missing name prints usage and
 * returns 2.
 */
#include <cstdio>
#include <cstring>

#include <wx/init.h>
#include <wx/log.h>

#include "Measures.h"

int main(int argc, char** argv) {
  wxInitializer initializer;
  wxLog::EnableLogging(false);
  const struct {
    const char* name;
    int (*run)(int, char**);
  } measures[] = {
      {"scripts", MeasureScripts}, {"served", MeasureServed}, {"program", MeasureProgram}, {"records", MeasureRecords}, {"message", MeasureMessage},
      {"results", WriteResultsFile}, {"tostring", MeasureToString},
      {"controller", MeasureController}, {"score", MeasureScore},
      {"startup-folder", MakeStartupFolder}, {"startup", MeasureStartup},
  };
  if (argc >= 2) {
    for (const auto& measure : measures)
      if (std::strcmp(argv[1], measure.name) == 0) return measure.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "usage: vantora_measure scripts|served|program|records|score|message|results|tostring|controller|startup-folder|startup ...\n");
  return 2;
}
