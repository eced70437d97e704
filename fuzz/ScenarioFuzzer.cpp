// The scenario reader, as the harness loads it from a request and as the
// controller reads it from its file, then its sections walked.
#include "fuzz/FuzzSupport.h"
#include "harness/Scenario.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scenario verified;
  verified.Load(fuzz::InputText(data, size), true);
  Scenario fromFile;
  fromFile.Read(fuzz::WriteInputFile(data, size, "scenario.xml"), false);
  Scenario scenario;
  if (!scenario.Load(fuzz::InputText(data, size), false)) return 0;
  for (const char* section : {"initialize", "scripts", "verify"}) {
    scenario.GetScriptCount(section);
    for (bool restart = true; scenario.GetNextScript(section, restart) != nullptr; restart = false) {
    }
  }
  scenario.GetEncryptedFiles();
  return 0;
}
