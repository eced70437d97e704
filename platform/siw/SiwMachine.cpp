#include "SiwMachine.h"

#include <dirent.h>
#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace siw {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "key<separator>value" lines; the first occurrence of a key wins.
std::map<std::string, std::string> ReadPairs(const std::string& path, char separator) {
  std::map<std::string, std::string> pairs;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const size_t at = line.find(separator);
    if (at == std::string::npos) continue;
    pairs.emplace(Trim(line.substr(0, at)), Trim(line.substr(at + 1)));
  }
  return pairs;
}

std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string Megabytes(unsigned long long bytes) {
  return std::to_string(bytes >> 20) + " MB (" + std::to_string(bytes) + " bytes)";
}

// "1234 kB" of proc/meminfo as bytes; false when it does not read that way.
bool KilobyteValue(const std::string& text, unsigned long long& bytes) {
  std::istringstream in(text);
  unsigned long long kilobytes = 0;
  std::string unit;
  if (!(in >> kilobytes >> unit) || unit != "kB") return false;
  bytes = kilobytes * 1024;
  return true;
}

bool NumberValue(const std::string& text, unsigned long long& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoull(text);
  return true;
}

void AddIfKnown(std::vector<Item>& items, const std::string& property, const std::string& value) {
  if (!value.empty()) items.push_back({property, value, {}});
}

}  // namespace

Machine::Machine(std::string root) : root_(std::move(root)) {
  while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

bool Machine::ReadLine(const std::string& relative, std::string& line) const {
  std::ifstream file(Path(relative));
  if (!file) return false;
  line.clear();
  if (!std::getline(file, line) && line.empty()) return false;
  line = Trim(line);
  return true;
}

std::vector<std::string> Machine::List(const std::string& relative) const {
  std::vector<std::string> names;
  if (DIR* folder = opendir(Path(relative).c_str())) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Page Machine::OperatingSystem() const {
  Page page{"Operating System", {}};
  const auto release = ReadPairs(Path("etc/os-release"), '=');
  if (auto found = release.find("PRETTY_NAME"); found != release.end())
    AddIfKnown(page.items, "Name", Unquoted(found->second));
  std::string type, kernelRelease, host;
  ReadLine("proc/sys/kernel/ostype", type);
  ReadLine("proc/sys/kernel/osrelease", kernelRelease);
  ReadLine("proc/sys/kernel/hostname", host);
  AddIfKnown(page.items, "Kernel", Trim(type + " " + kernelRelease));
  // The processor architecture is the running kernel's own, whatever root.
  utsname system{};
  if (uname(&system) == 0) AddIfKnown(page.items, "Architecture", system.machine);
  AddIfKnown(page.items, "Computer Name", host);
  return page;
}

Page Machine::SystemSummary() const {
  Page page{"System Summary", {}};
  // Only the fields any user may read: serial numbers and UUIDs stay out.
  const struct {
    const char* file;
    const char* property;
  } fields[] = {
      {"sys_vendor", "Manufacturer"},       {"product_name", "Model"},
      {"product_version", "Version"},       {"board_vendor", "Motherboard Manufacturer"},
      {"board_name", "Motherboard Model"},  {"bios_vendor", "BIOS Manufacturer"},
      {"bios_version", "BIOS Version"},     {"bios_date", "BIOS Date"},
  };
  for (const auto& field : fields) {
    std::string value;
    if (ReadLine(std::string("sys/class/dmi/id/") + field.file, value)) AddIfKnown(page.items, field.property, value);
  }
  return page;
}

Page Machine::Processor() const {
  Page page{"CPU Info", {}};
  std::ifstream file(Path("proc/cpuinfo"));
  std::string line;
  int logical = 0;
  std::map<std::string, std::string> first;
  while (std::getline(file, line)) {
    const size_t at = line.find(':');
    if (at == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, at));
    if (key == "processor") ++logical;
    first.emplace(key, Trim(line.substr(at + 1)));
  }
  if (logical == 0) return page;
  auto value = [&first](const char* key) {
    auto found = first.find(key);
    return found == first.end() ? std::string() : found->second;
  };
  Item processor{"Processor", value("model name"), {}};
  AddIfKnown(processor.parts, "Manufacturer", value("vendor_id"));
  AddIfKnown(processor.parts, "Cores", value("cpu cores"));
  processor.parts.push_back({"Logical Processors", std::to_string(logical), {}});
  if (!value("cpu MHz").empty()) processor.parts.push_back({"Speed", value("cpu MHz") + " MHz", {}});
  AddIfKnown(processor.parts, "Family", value("cpu family"));
  AddIfKnown(processor.parts, "Model", value("model"));
  AddIfKnown(processor.parts, "Stepping", value("stepping"));
  AddIfKnown(processor.parts, "Cache Size", value("cache size"));
  page.items.push_back(processor);
  return page;
}

Page Machine::Memory() const {
  Page page{"Memory", {}};
  const auto info = ReadPairs(Path("proc/meminfo"), ':');
  const struct {
    const char* key;
    const char* property;
  } fields[] = {{"MemTotal", "Total Physical Memory"}, {"MemAvailable", "Available Physical Memory"},
                {"SwapTotal", "Total Swap Space"}};
  for (const auto& field : fields) {
    unsigned long long bytes = 0;
    auto found = info.find(field.key);
    if (found != info.end() && KilobyteValue(found->second, bytes))
      page.items.push_back({field.property, Megabytes(bytes), {}});
  }
  return page;
}

Page Machine::Disks() const {
  Page page{"Storage Devices", {}};
  for (const std::string& name : List("sys/block")) {
    const std::string block = "sys/block/" + name + "/";
    std::string probe;
    // Only disks on a device of their own: no loop, RAM or mapper devices.
    if (List(block + "device").empty()) continue;
    if (ReadLine(block + "device/type", probe) && probe == "5") continue;
    std::string model, sectors, rotational;
    ReadLine(block + "device/model", model);
    Item disk{"Hard Disk", model.empty() ? name : model, {}};
    disk.parts.push_back({"Device", "/dev/" + name, {}});
    unsigned long long count = 0;
    // The kernel counts the size in 512-byte sectors whatever the disk's own.
    if (ReadLine(block + "size", sectors) && NumberValue(sectors, count))
      disk.parts.push_back({"Size", Megabytes(count * 512), {}});
    if (ReadLine(block + "queue/rotational", rotational))
      disk.parts.push_back({"Type", rotational == "0" ? "Solid State" : "Rotating", {}});
    page.items.push_back(disk);
  }
  return page;
}

Page Machine::Video() const {
  Page page{"Video", {}};
  const std::vector<std::string> entries = List("sys/class/drm");
  for (const std::string& card : entries) {
    if (card.rfind("card", 0) != 0 || card.find('-') != std::string::npos) continue;
    const auto uevent = ReadPairs(Path("sys/class/drm/" + card + "/device/uevent"), '=');
    auto field = [&uevent](const char* key) {
      auto found = uevent.find(key);
      return found == uevent.end() ? std::string() : found->second;
    };
    std::string description = field("DRIVER");
    if (!field("PCI_ID").empty()) description = Trim(description + " (" + field("PCI_ID") + ")");
    if (description.empty()) description = card;
    Item adapter{"Video Adapter", description, {}};
    // Sizes only where the driver states them (video memory and the system
    // memory it may map); an adapter without them lists no memory.
    std::string vram, gtt;
    unsigned long long vramBytes = 0, gttBytes = 0;
    if (ReadLine("sys/class/drm/" + card + "/device/mem_info_vram_total", vram) && NumberValue(vram, vramBytes) &&
        ReadLine("sys/class/drm/" + card + "/device/mem_info_gtt_total", gtt) && NumberValue(gtt, gttBytes)) {
      adapter.parts.push_back({"Memory",
                               "",
                               {{"Dedicated Video Memory", Megabytes(vramBytes), {}},
                                {"Dedicated System Memory", Megabytes(0), {}},
                                {"Shared System Memory", Megabytes(gttBytes), {}}}});
    }
    page.items.push_back(adapter);
  }
  for (const std::string& connector : entries) {
    if (connector.rfind("card", 0) != 0 || connector.find('-') == std::string::npos) continue;
    std::string status, mode;
    if (!ReadLine("sys/class/drm/" + connector + "/status", status) || status != "connected") continue;
    Item monitor{"Monitor", connector.substr(connector.find('-') + 1), {}};
    // The first mode the connector lists is the one the display prefers and
    // the one it is normally driven at.
    if (ReadLine("sys/class/drm/" + connector + "/modes", mode)) {
      const size_t x = mode.find('x');
      if (x != std::string::npos) monitor.parts.push_back({"Current Resolution", mode.substr(0, x) + " x " + mode.substr(x + 1), {}});
    }
    page.items.push_back(monitor);
  }
  return page;
}

Page Machine::NetworkAdapters() const {
  Page page{"Network Adapters", {}};
  for (const std::string& name : List("sys/class/net")) {
    Item adapter{"Adapter", name, {}};
    std::string address, state, speed;
    if (ReadLine("sys/class/net/" + name + "/address", address)) AddIfKnown(adapter.parts, "MAC Address", address);
    if (ReadLine("sys/class/net/" + name + "/operstate", state)) AddIfKnown(adapter.parts, "State", state);
    if (ReadLine("sys/class/net/" + name + "/speed", speed) && speed.find('-') == std::string::npos)
      AddIfKnown(adapter.parts, "Speed", speed + " Mbps");
    page.items.push_back(adapter);
  }
  return page;
}

}  // namespace siw
