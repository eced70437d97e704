// The disk drives of SysfsManagementQuery: the whole disks the kernel lists
// in sys/block that sit on a device of their own.

#include <filesystem>

#include "platform/FolderEntries.h"
#include "platform/SysfsManagementQuery.h"

namespace platform {

namespace {

// SCSI peripheral type 5: a CD or DVD drive, which is not a disk drive.
constexpr const char* kOpticalDriveType = "5";

wxString TextOf(const std::string& bytes) {
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool SysfsManagementQuery::ReadDiskDrives(std::vector<ManagementObject>& objects) const {
  std::vector<std::string> names;
  if (!ListFolderEntries(Path("sys/block"), names)) return false;

  int index = 0;
  for (const std::string& name : names) {
    const std::string block = "sys/block/" + name + "/";
    // Loop, RAM, device-mapper and RAID devices have no device of their own.
    std::error_code error;
    if (!std::filesystem::exists(Path(block + "device"), error)) continue;
    // Optical and floppy drives are no disk drives.
    if (name.rfind("sr", 0) == 0 || name.rfind("fd", 0) == 0) continue;
    std::string type;
    if (ReadLine(block + "device/type", type) && type == kOpticalDriveType) continue;
    std::string model;
    ReadLine(block + "device/model", model);
    ManagementObject disk;
    disk.Set("PNPDeviceID", TextOf("BLOCK\\" + name));
    disk.Set("Name", TextOf("/dev/" + name));
    disk.Set("Index", wxString::Format("%d", index++));
    disk.Set("Model", TextOf(Trimmed(model)));
    objects.push_back(disk);
  }
  return true;
}

}  // namespace platform
