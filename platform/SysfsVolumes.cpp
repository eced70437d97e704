// The volumes of SysfsManagementQuery: labels from udev's by-label links,
// mount points and file systems from the kernel's mount table.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/FolderEntries.h"
#include "platform/LimitedFileRead.h"
#include "platform/SysfsManagementQuery.h"

namespace platform {

namespace {

struct Mount {
  std::string device;
  std::string mountPoint;
  std::string fileSystem;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes a label's blanks, slashes and other unsafe bytes as \xHH.
std::string DecodeUdevName(const std::string& name) {
  std::string bytes;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexDigit(name[i + 2]) >= 0 &&
        HexDigit(name[i + 3]) >= 0) {
      bytes += static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
      i += 3;
      continue;
    }
    bytes += name[i];
  }
  return bytes;
}

// The mount table writes blanks, tabs, newlines and backslashes as \ooo.
std::string DecodeMountField(const std::string& field) {
  std::string bytes;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      bytes += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    bytes += field[i];
  }
  return bytes;
}

// Names on disk are bytes; most are UTF-8, anything else is read byte for
// character rather than lost.
wxString TextOf(const std::string& bytes) {
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  return text;
}

// Where a link made by udev points, as a path of the machine: relative
// targets count from the link's own folder.
std::string LinkTarget(const std::string& linkPath, const std::string& linkFolderOnMachine) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(linkPath, error);
  if (error) return std::string();
  if (target.is_absolute()) return target.lexically_normal().string();
  return (std::filesystem::path(linkFolderOnMachine) / target).lexically_normal().string();
}

bool ReadMounts(const std::string& path, std::vector<Mount>& mounts) {
  std::string content;
  if (!ReadSystemFile(path, content)) return false;
  std::istringstream file(content);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    Mount mount;
    if (!(fields >> mount.device >> mount.mountPoint >> mount.fileSystem)) continue;
    mount.device = DecodeMountField(mount.device);
    mount.mountPoint = DecodeMountField(mount.mountPoint);
    mounts.push_back(mount);
  }
  return true;
}

}  // namespace

bool SysfsManagementQuery::ReadVolumes(std::vector<ManagementObject>& objects) const {
  std::vector<Mount> mounts;
  if (!ReadMounts(Path("proc/mounts"), mounts)) return false;
  // A mount made through another link of /dev (/dev/mapper/..., a by-label
  // path) names the same device as the label's link once followed.
  for (Mount& mount : mounts) {
    if (mount.device.rfind("/dev/", 0) != 0) continue;
    const std::filesystem::path device(mount.device);
    std::error_code error;
    if (std::filesystem::is_symlink(Path(mount.device.substr(1)), error))
      mount.device = LinkTarget(Path(mount.device.substr(1)), device.parent_path().string());
  }
  auto firstMountOf = [&mounts](const std::string& device) -> const Mount* {
    for (const Mount& mount : mounts)
      if (mount.device == device) return &mount;
    return nullptr;
  };

  std::vector<std::string> labels;
  ListFolderEntries(Path("dev/disk/by-label"), labels);

  std::vector<std::string> labelledDevices;
  for (const std::string& link : labels) {
    const std::string device = LinkTarget(Path("dev/disk/by-label/" + link), "/dev/disk/by-label");
    if (device.empty()) continue;
    ManagementObject volume;
    volume.Set("DeviceID", TextOf(device));
    volume.Set("Label", TextOf(DecodeUdevName(link)));
    const Mount* mount = firstMountOf(device);
    volume.Set("Name", TextOf(mount != nullptr ? mount->mountPoint : device));
    if (mount != nullptr) volume.Set("FileSystem", TextOf(mount->fileSystem));
    objects.push_back(volume);
    labelledDevices.push_back(device);
  }
  std::vector<std::string> unlabelledDevices;
  for (const Mount& mount : mounts) {
    if (mount.device.rfind("/dev/", 0) != 0) continue;
    if (std::find(labelledDevices.begin(), labelledDevices.end(), mount.device) != labelledDevices.end() ||
        std::find(unlabelledDevices.begin(), unlabelledDevices.end(), mount.device) != unlabelledDevices.end())
      continue;
    ManagementObject volume;
    volume.Set("DeviceID", TextOf(mount.device));
    volume.Set("Label", wxString());
    volume.Set("Name", TextOf(mount.mountPoint));
    volume.Set("FileSystem", TextOf(mount.fileSystem));
    objects.push_back(volume);
    unlabelledDevices.push_back(mount.device);
  }
  return true;
}

}  // namespace platform
