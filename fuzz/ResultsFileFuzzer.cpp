// The results file reader, with and without its signature check, then the
// scores and the system description it holds; and the look at its header
// that start-up takes instead of a whole read, which must never call final
// a file whose whole read says otherwise.
#include <cstdlib>

#include "controller/ResultsFile.h"
#include "controller/RunRecord.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::WriteInputFile(data, size, "input.fdr");
  ResultsFile verified;
  verified.Read(path, true);
  const bool savedAsFinal = RunRecord::IsSavedAsFinal(path);
  ResultsFile results;
  if (!results.Read(path, false)) return 0;
  if (savedAsFinal && !RunRecord::IsFinal(results)) std::abort();
  results.GenerateScenarioScores(GroupItemList());
  results.GenerateOverallScore(GroupItemList());
  results.Serialize();
  return 0;
}
