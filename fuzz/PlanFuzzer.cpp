// The run plan reader, with and without its signature check, then a walk
// over its steps as a run makes it.
#include "controller/Aggregation.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::WriteInputFile(data, size, "plan.agt");
  Aggregation verified;
  verified.Read(path, true);
  Aggregation plan;
  if (!plan.Read(path, false)) return 0;
  plan.SetIterationCount(2);
  plan.GetTotalScripts(false, false);
  plan.ResetCursor();
  const size_t steps = plan.GetMeasureItems().size();
  for (size_t walked = 0; walked < 4 * steps + 4 && plan.Next(false) != nullptr; ++walked) {
    if (walked == steps) plan.NavigateToLastCheckpoint();
  }
  return 0;
}
