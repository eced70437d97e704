// The controller state file reader, with and without its signature check,
// then written back into its document.
#include "controller/ControllerState.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::WriteInputFile(data, size, "ctrstate.xml");
  ControllerState verified;
  verified.Read(path, true);
  ControllerState state;
  if (state.Read(path, false)) state.Serialize();
  return 0;
}
