// The results file reader, with and without its signature check, then the
// scores and the system description it holds.
#include "controller/ResultsFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::WriteInputFile(data, size, "input.fdr");
  ResultsFile verified;
  verified.Read(path, true);
  ResultsFile results;
  if (!results.Read(path, false)) return 0;
  results.GenerateScenarioScores(GroupItemList());
  results.GenerateOverallScore(GroupItemList());
  results.Serialize();
  return 0;
}
