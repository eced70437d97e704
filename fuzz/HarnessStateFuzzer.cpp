// The harness state reader, with and without its signature check. Only the
// list and the digests recorded with it are read: cleaning would act on the
// files it names.
#include "common/HarnessState.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::WriteInputFile(data, size, "harstate.xml");
  HarnessState verified;
  if (verified.Read(path, true)) verified.GetEncryptedFiles();
  HarnessState state;
  if (state.Read(path, false)) {
    state.GetEncryptedFiles();
    state.GetRecordedHashes();
  }
  return 0;
}
