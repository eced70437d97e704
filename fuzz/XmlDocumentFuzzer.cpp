// The XML layer: a document loaded from text and from a file, validated
// against the schema it names, then queried and written out again.
#include "common/Xml2Document.h"
#include "common/Xml2Node.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

namespace {

void Use(Xml2Document& document) {
  if (!document.IsValid()) return;
  document.ToString(true);
  document.SelectDocumentNodes("//*");
  document.GetNodeContent("/results/data");
  Xml2Node root = document.GetRoot();
  if (root.IsValid()) document.NodeToString(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Xml2Document fromText;
  fromText.LoadString(fuzz::InputText(data, size), true);
  Use(fromText);
  Xml2Document fromFile;
  fromFile.LoadFile(fuzz::WriteInputFile(data, size), true);
  Use(fromFile);
  return 0;
}
