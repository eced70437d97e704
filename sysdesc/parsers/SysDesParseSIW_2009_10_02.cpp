/*
 * Reads the first release's report. InitPaths builds the report paths one from another, and both
 * readers look those paths up in the caller's document.
 */
#include "sysdesc/parsers/SysDesParseSIW_2009_10_02.h"

#include "common/Xml2Document.h"

SysDesParseSIW_2009_10_02::SysDesParseSIW_2009_10_02(Xml2Document& document) : SysDesParse(document) {
  // The call is qualified, so exactly this class's paths are set; a subclass's constructor sets
  // its own afterwards.
  SysDesParseSIW_2009_10_02::InitPaths();
}

void SysDesParseSIW_2009_10_02::InitPaths() {
  additionalPath_ = "/sysinfo/additional";
  hardwarePath_ = "/sysinfo/report/hardware";
  // Each path is built from the one before it, so these assignments must keep this order.
  videoPagePath_ = hardwarePath_ + "/page[@Title='Video']";
  currentResolutionPath_ = videoPagePath_ + "/item[@Property='Monitor']/item[@Property='Current Resolution']";
}

wxString SysDesParseSIW_2009_10_02::GetCurrentResolution() {
  const Xml2Node resolution = document_.FindNode(currentResolutionPath_);
  return resolution.IsValid() ? resolution.GetProp("Value") : wxString();
}

void SysDesParseSIW_2009_10_02::AddGraphicsFromReport() {
  const Xml2Node videoPage = document_.FindNode(videoPagePath_);
  if (!videoPage.IsValid()) return;
  // "graphics" is created only when a video page exists.
  Xml2Node graphics = document_.FindNode(additionalPath_).NewChild("graphics");
  for (Xml2Node child = videoPage.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    // Children of the page other than "Display Adapter" items are skipped.
    if (child.GetProp("Property") != "Display Adapter") continue;
    Xml2Node item = graphics.NewChild("item");
    item.NewChild("Description", child.GetProp("Value"));
    for (const char* size : {"Discrete", "DedicatedVideoMemory", "DedicatedSystemMemory", "SharedSystemMemory"})
      item.NewChild(size, "Unknown");
  }
}
