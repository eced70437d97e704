/*
 * Lists graphics adapters from DRM card folders under root_. Cards are ordered with the boot VGA
 * card first and then by number. Each card's uevent supplies its driver and PCI id. PciName turns
 * the id into vendor and device names through pci.ids, and the driver name is used when no name is
 * found. Memory sizes come from the amdgpu-style mem_info files.
 */
#include "platform/SysfsGraphicsAdapters.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>

#include "platform/LimitedFileRead.h"

namespace platform {

namespace {

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string content;
  if (!ReadSystemFile(path, content)) return false;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Only a stream failure (badbit) makes the read fail. Reaching the end of the text is normal.
  return !in.bad();
}

// A byte count as the kernel writes it; 0 when the file is missing or holds
// no plain decimal number.
uint64_t ReadByteCount(const std::string& path) {
  std::vector<std::string> lines;
  // Nineteen decimal digits always fit in 64 bits, so the digit loop cannot overflow.
  if (!ReadLines(path, lines) || lines.empty() || lines[0].empty() || lines[0].size() > 19) return 0;
  uint64_t count = 0;
  for (char c : lines[0]) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + static_cast<uint64_t>(c - '0');
  }
  return count;
}

// The N of "card<N>", or -1 for every other entry (connectors, render nodes).
int CardNumber(const std::string& name) {
  // Accepts "card" followed by one to four digits. "card" on its own, "card0-DP-1" and
  // "renderD128" all give -1.
  if (name.rfind("card", 0) != 0 || name.size() == 4 || name.size() > 8) return -1;
  int number = 0;
  for (size_t i = 4; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

// pci.ids lists a vendor as "vvvv  Name" and its devices below it as
// "\tdddd  Name".
wxString SysfsGraphicsAdapters::PciName(const std::string& pciId) const {
  const size_t colon = pciId.find(':');
  // Only "vvvv:dddd" is accepted: exactly nine characters with the colon at index 4.
  if (colon != 4 || pciId.size() != 9) return wxString();
  const std::string vendor = Lower(pciId.substr(0, 4));
  const std::string device = Lower(pciId.substr(5));
  std::vector<std::string> lines;
  if (!ReadLines(root_ + "/usr/share/misc/pci.ids", lines)) return wxString();
  std::string vendorName;
  bool inVendor = false;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '\t') {
      // A top-level line after the matching vendor starts the next vendor, so the search stops
      // there.
      if (inVendor) break;
      inVendor = line.size() > 6 && Lower(line.substr(0, 4)) == vendor && line[4] == ' ';
      if (inVendor) vendorName = line.substr(6);
    } else if (inVendor && line.size() > 7 && line[1] != '\t' && Lower(line.substr(1, 4)) == device) {
      return FromUtf8(vendorName + " " + line.substr(7));
    }
  }
  return wxString();
}

bool SysfsGraphicsAdapters::ListAdapters(std::vector<GraphicsAdapter>& adapters) {
  adapters.clear();
  const std::string drm = root_ + "/sys/class/drm";
  std::error_code error;
  // The card the firmware booted on first, as the primary adapter is
  // listed first; then by number.
  std::vector<std::tuple<bool, int, std::string>> cards;
  // The iterator reports through error instead of throwing. The loop stops at the first error, and
  // a missing drm folder also makes it fail.
  for (std::filesystem::directory_iterator entry(drm, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const int number = CardNumber(name);
    std::vector<std::string> bootVga;
    // The first tuple field is false for the boot card, and false sorts before true. For example,
    // card1 with boot_vga 1 and card0 without it sort as card1, then card0.
    if (number >= 0)
      cards.emplace_back(!(ReadLines(drm + "/" + name + "/device/boot_vga", bootVga) && !bootVga.empty() &&
                           bootVga[0] == "1"),
                         number, name);
  }
  if (error) return false;
  std::sort(cards.begin(), cards.end());
  for (const auto& card : cards) {
    const std::string device = drm + "/" + std::get<2>(card) + "/device";
    std::vector<std::string> uevent;
    // A card whose uevent cannot be read is left out without failing the listing.
    if (!ReadLines(device + "/uevent", uevent)) continue;
    std::string driver;
    std::string pciId;
    for (const std::string& line : uevent) {
      if (line.rfind("DRIVER=", 0) == 0) driver = line.substr(7);
      if (line.rfind("PCI_ID=", 0) == 0) pciId = line.substr(7);
    }
    GraphicsAdapter adapter;
    adapter.description = PciName(pciId);
    if (adapter.description.empty()) {
      adapter.description = FromUtf8(driver);
      // The fallback is "drv (1111:2222)", or "(1111:2222)" with no driver. When both are missing,
      // the description stays empty.
      if (!pciId.empty()) adapter.description += FromUtf8((driver.empty() ? "(" : " (") + pciId + ")");
    }
    adapter.dedicatedVideoMemory = ReadByteCount(device + "/mem_info_vram_total");
    adapter.sharedSystemMemory = ReadByteCount(device + "/mem_info_gtt_total");
    adapters.push_back(adapter);
  }
  return true;
}

}  // namespace platform
