/*
 * Builds the storage pages. Disks walks sys/block, skips devices with no backing device and
 * optical or floppy drives, and reads each disk's attributes and partitions. Volumes reads
 * proc/self/mounts, keeps mounts of /dev sources, adds labels found through the links in
 * dev/disk/by-label, and adds sizes from ReadSpace. Unescaped decodes the three-digit octal
 * escapes of mount paths and the \x escapes of label names before they are shown or compared.
 */
#include <set>
#include <sstream>

#include "SiwMachine.h"
#include "SiwSources.h"

namespace siw {

namespace {

// proc/self/mounts writes blanks and backslashes in paths as "\040" and
// "\134"; by-label names write them as "\x20".
bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// -1 marks a character that is not a hexadecimal digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape is decoded only when all three characters after the backslash are present: "\040"
    // gives a blank and "\134" a backslash.
    if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
        IsOctal(text[i + 3])) {
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
      i += 3;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
               HexValue(text[i + 3]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
      i += 3;
    } else {
      // A lone backslash or an incomplete escape is copied as it stands.
      out += text[i];
    }
  }
  return out;
}

bool IsPartitionOf(const std::string& disk, const std::string& name) {
  // The disk name must be a strict prefix, as "sda" is of "sda1". Disks also requires a
  // "partition" file before counting an entry.
  return name.size() > disk.size() && name.compare(0, disk.size(), disk) == 0;
}

}  // namespace

Page Machine::Disks() const {
  Page page{"Storage Devices", {}};
  for (const std::string& name : files_.List("sys/block")) {
    const std::string block = "sys/block/" + name + "/";
    std::string probe;
    // Only disks on a device of their own: no loop, RAM or mapper devices,
    // and no optical or floppy drives.
    if (!files_.Exists(block + "device") || name.compare(0, 2, "fd") == 0 || name.compare(0, 2, "sr") == 0) continue;
    // SCSI peripheral type 5 is a CD/DVD drive, so optical drives with other names are skipped
    // too.
    if (files_.ReadLine(block + "device/type", probe) && probe == "5") continue;
    std::string model, vendor, revision, sectors, rotational, removable, blockSize, cache;
    files_.ReadLine(block + "device/model", model);
    Item disk{"Hard Disk", model.empty() ? name : model, {}};
    disk.parts.push_back({"Device", "/dev/" + name, {}});
    if (files_.ReadLine(block + "device/vendor", vendor)) disk.parts.push_back({"Vendor", vendor, {}});
    // "firmware_rev" is tried only when "rev" cannot be read.
    if (files_.ReadLine(block + "device/rev", revision) || files_.ReadLine(block + "device/firmware_rev", revision))
      disk.parts.push_back({"Revision", revision, {}});
    unsigned long long count = 0;
    // The kernel counts the size in 512-byte sectors whatever the disk's own.
    if (files_.ReadLine(block + "size", sectors) && ParseNumber(sectors, count) && count < (~0ull >> 9))
      disk.parts.push_back({"Size", Megabytes(count * 512), {}});
    if (files_.ReadLine(block + "queue/rotational", rotational))
      disk.parts.push_back({"Type", rotational == "0" ? "Solid State" : "Rotating", {}});
    if (files_.ReadLine(block + "removable", removable))
      disk.parts.push_back({"Removable", removable == "1" ? "Yes" : "No", {}});
    if (files_.ReadLine(block + "queue/logical_block_size", blockSize))
      disk.parts.push_back({"Sector Size", blockSize + " bytes", {}});
    if (files_.ReadLine(block + "queue/write_cache", cache)) disk.parts.push_back({"Write Cache", cache, {}});
    int partitions = 0;
    for (const std::string& entry : files_.List("sys/block/" + name))
      if (IsPartitionOf(name, entry) && files_.Exists(block + entry + "/partition")) ++partitions;
    disk.parts.push_back({"Partitions", std::to_string(partitions), {}});
    page.items.push_back(disk);
  }
  return page;
}

Page Machine::Volumes() const {
  Page page{"Volumes", {}};
  // Labels by device: dev/disk/by-label/<label> links to "../../sdb1".
  std::map<std::string, std::string> labels;
  // Keyed by the device name the link points to; emplace keeps the first label in natural order
  // when a device has more than one.
  for (const std::string& label : files_.List("dev/disk/by-label"))
    labels.emplace(files_.LinkName("dev/disk/by-label/" + label), Unescaped(label));
  std::string text;
  files_.Read("proc/self/mounts", text);
  std::istringstream in(text);
  std::string line;
  std::set<std::string> seen;
  while (std::getline(in, line) && page.items.size() < 64) {
    std::istringstream fields(line);
    std::string source, mountPoint, type;
    // Only file systems on a block device: network and virtual file systems
    // may be slow or stall.
    if (!(fields >> source >> mountPoint >> type) || source.compare(0, 5, "/dev/") != 0) continue;
    mountPoint = Unescaped(mountPoint);
    // A mount point listed more than once is shown only for its first line.
    if (!seen.insert(mountPoint).second) continue;
    Item volume{"Volume", mountPoint, {}};
    volume.parts.push_back({"Device", Unescaped(source), {}});
    volume.parts.push_back({"File System", type, {}});
    // The label is looked up by the last part of the raw source, as in "/dev/sdb1" → "sdb1".
    auto label = labels.find(source.substr(source.rfind('/') + 1));
    if (label != labels.end()) volume.parts.push_back({"Label", label->second, {}});
    unsigned long long total = 0, available = 0;
    // Receives the unescaped mount point, so a path holding blanks matches both statvfs and
    // fixture lines.
    if (ReadSpace(files_, mountPoint, total, available)) {
      volume.parts.push_back({"Total Size", Megabytes(total), {}});
      volume.parts.push_back({"Free Space", Megabytes(available), {}});
    }
    page.items.push_back(volume);
  }
  return page;
}

}  // namespace siw
