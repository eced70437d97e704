#pragma once

#include <vector>

#include <wx/string.h>

#include "common/Xml2Node.h"

// The probes that describe what the outside report does not: each appends
// one element as the last child of the description's "additional" element
// and fills it from the platform layer (platform::Get<...>()). A probe never
// fails the description: what it cannot read ends in the documented text or
// in an element without children. An invalid `additional` handle makes every
// probe do nothing.
//
// They run one after another on the thread that builds the description.
namespace sysdesc {

// "graphics": one "item" per graphics adapter. False, and nothing appended,
// when no adapter could be read; the caller then takes the element from the
// outside report instead.
bool AddGraphics(Xml2Node additional);
// "HDVideoCapture": one "item" per digital TV tuner; always appended.
void AddHDVideoCapture(Xml2Node additional);

void AddKeyboard(Xml2Node additional);
void AddDirectX(Xml2Node additional);
void AddDotNet(Xml2Node additional);
void AddVisualEffects(Xml2Node additional);
void AddProcessorScheduling(Xml2Node additional);

// One disk as the disk-drive management query reports it; every value as
// text, "" when the query gave none.
struct DiskDriveEntry {
  wxString name;
  wxString index;
  wxString model;
  wxString pnpDeviceId;
};
// "DiskDrivePolicies" with one "Disk" per entry in the given order. Call it
// only when the disk query succeeded: a failed query leaves the element out,
// a query that found no disks gives it empty.
void AddDiskDrivePolicies(Xml2Node additional, const std::vector<DiskDriveEntry>& disks);

void AddInternetProxy(Xml2Node additional);

}  // namespace sysdesc
