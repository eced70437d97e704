// The system description as a harness sends it: the report parser of its
// release is chosen and asked for the resolution and the graphics.
#include "common/Xml2Document.h"
#include "common/Xml2Node.h"
#include "fuzz/FuzzSupport.h"
#include "sysdesc/SysDesController.h"
#include "sysdesc/parsers/SysDesParse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Xml2Document document;
  if (!document.LoadString(fuzz::InputText(data, size), false)) return 0;
  std::unique_ptr<SysDesController> controller = SysDesController::CreateFromDocument(document.GetRoot());
  if (controller == nullptr) return 0;
  controller->GetReportVersion();
  if (auto* parser = const_cast<SysDesParse*>(controller->GetParser())) {
    parser->GetCurrentResolution();
    parser->AddGraphicsFromReport();
  }
  return 0;
}
