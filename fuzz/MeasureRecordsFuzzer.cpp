// The measurement records as the harness reads them back through the
// logging library: the input is the store's record file, then the score is
// computed from it, strictly and leniently.
#include <dlfcn.h>

#include <fstream>

#include "fuzz/FuzzSupport.h"
#include "harness/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  // Each Logger loads and unloads the library; the fuzzer's coverage
  // counters inside it must stay mapped between inputs.
  if (dlopen(VANTORA_HALDRIN_LIBRARY, RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The session opened by the Logger empties the store; the records come
  // after it, as the scripts write them.
  Logger logger(VANTORA_HALDRIN_LIBRARY);
  if (!logger.IsLoaded()) std::abort();
  std::ofstream(fuzz::Folder() + "/bin/haldrin/records", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const int calibration = size > 0 ? data[0] * 1000 : 1;
  const int operations = size > 1 ? data[1] % 8 : 1;
  logger.GetLogArray("MEASURE");
  logger.GenerateScore(calibration, operations, false);
  logger.GenerateScore(calibration, operations, true);
  return 0;
}
