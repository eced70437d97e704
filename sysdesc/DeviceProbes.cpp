/*
 * Writes what the graphics-adapter and TV-tuner probes find as children of a given XML node. Each
 * probe runs before the node is checked.
 */
#include <wx/string.h>

#include "sysdesc/GraphicsInfo.h"
#include "sysdesc/HDVideoCaptureInfo.h"
#include "sysdesc/SystemProbes.h"

namespace sysdesc {

namespace {
// Formats a megabyte count as a decimal string.
wxString Megabytes(uint32_t megabytes) { return wxString::Format("%d", static_cast<int>(megabytes)); }
}  // namespace

bool AddGraphics(Xml2Node additional) {
  GraphicsInfo info;
  info.Get();
  // Returns false only when no adapter was read. When adapters exist but the node is invalid, it
  // returns true and writes nothing.
  if (!info.IsValid()) return false;
  if (!additional.IsValid()) return true;
  Xml2Node graphics = additional.NewChild("graphics");
  // Writes one item per adapter, in the order the probe listed them.
  for (int i = 0; i < info.GetCount(); ++i) {
    Xml2Node item = graphics.NewChild("item");
    item.NewChild("Description", info.GetDescription(i));
    item.NewChild("Discrete", info.IsDiscrete(i) ? "true" : "false");
    item.NewChild("DedicatedVideoMemory", Megabytes(info.GetDedicatedVideoMemory(i)));
    item.NewChild("DedicatedSystemMemory", Megabytes(info.GetDedicatedSystemMemory(i)));
    item.NewChild("SharedSystemMemory", Megabytes(info.GetSharedSystemMemory(i)));
  }
  return true;
}

void AddHDVideoCapture(Xml2Node additional) {
  HDVideoCaptureInfo info;
  info.Get();
  // Tuners are probed even for an invalid node, but then nothing is written and no result is
  // reported.
  if (!additional.IsValid()) return;
  Xml2Node capture = additional.NewChild("HDVideoCapture");
  // An empty tuner list still leaves an empty HDVideoCapture element.
  for (int i = 0; i < info.GetCount(); ++i) capture.NewChild("item").NewChild("Name", info.GetName(i));
}

}  // namespace sysdesc
