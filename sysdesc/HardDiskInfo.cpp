/*
 * Queries the Win32_DiskDrive class and keeps four property texts per disk in parallel lists.
 * Collect must first get a connection and a query to succeed; only then does it read results and
 * set found_.
 */
#include "sysdesc/HardDiskInfo.h"

HardDiskInfo::HardDiskInfo() = default;

HardDiskInfo::~HardDiskInfo() = default;

void HardDiskInfo::Collect() {
  // If either step fails, Collect disconnects and returns with found_ unchanged.
  if (!Initialize() || !ExecQuery("SELECT * from Win32_DiskDrive")) {
    Disconnect();
    return;
  }
  ReadResults();
  // found_ turns true even when the query returned no disk.
  found_ = true;
}

bool HardDiskInfo::ReadResults() {
  // Each disk appends to all four lists, so one index names the same disk in every list. The loop
  // ends when NextObject returns null.
  while (const platform::ManagementObject* disk = NextObject()) {
    pnpDeviceIds_.push_back(GetPropertyText(*disk, "PNPDeviceID"));
    names_.push_back(GetPropertyText(*disk, "Name"));
    indexes_.push_back(GetPropertyText(*disk, "Index"));
    models_.push_back(GetPropertyText(*disk, "Model"));
  }
  return true;
}

wxString HardDiskInfo::Entry(const std::vector<wxString>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return wxString();
  return list[static_cast<size_t>(index)];
}
