/*
 * Reads the 2011-02-03 release, whose video adapters carry memory sizes. It adds the adapter path
 * on top of the first release's paths. Each "graphics" item is built from three sizes read under
 * the adapter's "Memory" item.
 */
#include "sysdesc/parsers/SysDesParseSIW_2011_02_03.h"

#include <cstdint>

#include "common/NumberText.h"
#include "common/Xml2Document.h"

namespace {

struct MemorySize {
  wxString text;
  int32_t megabytes = 0;
};

// The number in front of the first " MB " of the adapter's memory item
// `property`; false when the item is missing or does not read that way.
bool ReadMemorySize(const Xml2Document& document, const Xml2Node& adapter, const wxString& property,
                    MemorySize& size) {
  const Xml2Node item =
      document.XPath(adapter, "item[@Property='Memory']/item[@Property='" + property + "']");
  if (!item.IsValid()) return false;
  const wxString value = item.GetProp("Value");
  // "128 MB (134217728 bytes)" gives the text "128" and 128. A bare "128 MB" has no trailing space
  // after MB and fails.
  const size_t unit = value.find(" MB ");
  if (unit == wxString::npos) return false;
  size.text = value.substr(0, unit);
  return ParseLeadingInt32(size.text, size.megabytes);
}

}  // namespace

SysDesParseSIW_2011_02_03::SysDesParseSIW_2011_02_03(Xml2Document& document)
    : SysDesParseSIW_2009_10_02(document) {
  // This runs after the base constructor's InitPaths, so `videoPagePath_` is set when the adapter
  // path is built from it.
  SysDesParseSIW_2011_02_03::InitPaths();
}

void SysDesParseSIW_2011_02_03::InitPaths() { videoAdapterPath_ = videoPagePath_ + "/item[@Property='Video Adapter']"; }

void SysDesParseSIW_2011_02_03::AddGraphicsFromReport() {
  // Unlike the first release, "graphics" is appended even when no adapter is found, and then stays
  // empty.
  Xml2Node graphics = document_.FindNode(additionalPath_).NewChild("graphics");
  for (const Xml2Node& adapter : document_.SelectDocumentNodes(videoAdapterPath_)) {
    MemorySize video, system, shared;
    // An adapter missing any one of the three sizes is skipped entirely.
    if (!ReadMemorySize(document_, adapter, "Dedicated Video Memory", video) ||
        !ReadMemorySize(document_, adapter, "Dedicated System Memory", system) ||
        !ReadMemorySize(document_, adapter, "Shared System Memory", shared))
      continue;
    Xml2Node item = graphics.NewChild("item");
    item.NewChild("Description", adapter.GetProp("Value"));
    // "Discrete" means more than 0 MB of dedicated video memory and none of dedicated system
    // memory: 512/0 gives "true", 512/64 gives "false".
    item.NewChild("Discrete", system.megabytes == 0 && video.megabytes > 0 ? "true" : "false");
    // The sizes are stored as the text before " MB ", without the unit.
    item.NewChild("DedicatedVideoMemory", video.text);
    item.NewChild("DedicatedSystemMemory", system.text);
    item.NewChild("SharedSystemMemory", shared.text);
  }
}
