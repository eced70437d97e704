/*
 * Builds the software and hardware pages from files below the root: os-release, proc entries,
 * sysfs DMI attributes, CPU topology and meminfo. Each page starts with its title and adds an item
 * only when a value was found, so a missing file shortens the page instead of failing it. Small
 * private helpers for the system name, kernel, host, processor and memory are shared, so the
 * summary page reports the same values as the detailed pages. The architecture and the language
 * come from the running process, whatever the root.
 */
#include "SiwMachine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

namespace siw {

namespace {

std::string Unquoted(const std::string& value) {
  // Removes one pair of matching quotes only: "\"Debian\"" gives Debian, while mismatched quotes
  // are kept.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// "1234 kB" of proc/meminfo as bytes; false when it does not read that way.
bool KilobyteValue(const std::string& text, unsigned long long& bytes) {
  std::istringstream in(text);
  unsigned long long kilobytes = 0;
  std::string unit;
  // Refuses values without a "kB" unit and counts whose times-1024 would overflow 64 bits; "2048
  // kB" gives 2097152 bytes.
  if (!(in >> kilobytes >> unit) || unit != "kB" || kilobytes > (~0ull >> 10)) return false;
  bytes = kilobytes * 1024;
  return true;
}

void AddIfKnown(std::vector<Item>& items, const std::string& property, const std::string& value) {
  // An empty value means unknown, and the property is left out.
  if (!value.empty()) items.push_back({property, value, {}});
}

bool IsCpuFolder(const std::string& name) {
  // Matches "cpu0" and "cpu12" but not "cpu", "cpufreq" or "cpuidle".
  return name.size() > 3 && name.compare(0, 3, "cpu") == 0 &&
         name.find_first_not_of("0123456789", 3) == std::string::npos;
}

// The first block of proc/cpuinfo and the number of processors it lists.
struct CpuInfo {
  std::map<std::string, std::string> first;
  int logical = 0;
};

CpuInfo ReadCpuInfo(const Files& files) {
  CpuInfo info;
  std::string text;
  if (!files.Read("proc/cpuinfo", text)) return info;
  std::istringstream in(text);
  std::string line;
  // emplace keeps the first value of each key, so the fields describe the first processor block,
  // while every "processor" line adds one to logical.
  while (std::getline(in, line)) {
    const size_t at = line.find(':');
    if (at == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, at));
    if (key == "processor") ++info.logical;
    info.first.emplace(key, Trim(line.substr(at + 1)));
  }
  return info;
}

// A missing key reads as "".
std::string Field(const std::map<std::string, std::string>& fields, const char* key) {
  auto found = fields.find(key);
  return found == fields.end() ? std::string() : found->second;
}

}  // namespace

Machine::Machine(std::string root) : files_(std::move(root)) {}

std::string Machine::OperatingSystemName() const {
  return Unquoted(Field(files_.ReadPairs("etc/os-release", '='), "PRETTY_NAME"));
}

std::string Machine::KernelName() const {
  std::string type, release;
  files_.ReadLine("proc/sys/kernel/ostype", type);
  files_.ReadLine("proc/sys/kernel/osrelease", release);
  // Trim drops the joining blank when a part is missing, and gives "" when both are missing.
  return Trim(type + " " + release);
}

std::string Machine::ComputerName() const {
  std::string host;
  files_.ReadLine("proc/sys/kernel/hostname", host);
  return host;
}

std::string Machine::ProcessorName() const { return Field(ReadCpuInfo(files_).first, "model name"); }

std::string Machine::TotalMemory() const {
  unsigned long long bytes = 0;
  return KilobyteValue(Field(files_.ReadPairs("proc/meminfo", ':'), "MemTotal"), bytes) ? Megabytes(bytes) : "";
}

Page Machine::OperatingSystem() const {
  Page page{"Operating System", {}};
  AddIfKnown(page.items, "Name", OperatingSystemName());
  AddIfKnown(page.items, "Kernel", KernelName());
  std::string version;
  files_.ReadLine("proc/sys/kernel/version", version);
  AddIfKnown(page.items, "Kernel Version", version);
  // The processor architecture is the running kernel's own, whatever root.
  utsname system{};
  if (uname(&system) == 0) AddIfKnown(page.items, "Architecture", system.machine);
  AddIfKnown(page.items, "Computer Name", ComputerName());
  // "12345.67 54321.00": seconds since boot, then idle seconds.
  std::string uptime;
  unsigned long long seconds = 0;
  // Only the whole seconds before the '.' are parsed. For example, 93784 seconds prints "1 days,
  // 02:03:04": 93784 / 3600 = 26, and 26 % 24 = 2.
  if (files_.ReadLine("proc/uptime", uptime) && ParseNumber(uptime.substr(0, uptime.find('.')), seconds)) {
    char text[64];
    std::snprintf(text, sizeof(text), "%llu days, %02llu:%02llu:%02llu", seconds / 86400, seconds / 3600 % 24,
                  seconds / 60 % 60, seconds % 60);
    page.items.push_back({"Uptime", text, {}});
  }
  return page;
}

Page Machine::Locale() const {
  Page page{"Locale", {}};
  std::string zone;
  if (!files_.ReadLine("etc/timezone", zone)) {
    // etc/localtime links into the zone database: ".../zoneinfo/Europe/Paris".
    char target[4096];
    // The link is read directly below the root, not through Files::LinkName, because the full
    // target is needed.
    const ssize_t length = readlink(files_.Path("etc/localtime").c_str(), target, sizeof(target) - 1);
    const std::string link = length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
    const size_t at = link.find("zoneinfo/");
    // 9 is the length of "zoneinfo/", so the zone name is what follows it.
    if (at != std::string::npos) zone = link.substr(at + 9);
  }
  AddIfKnown(page.items, "Time Zone", zone);
  // The language of the program that asks: the environment belongs to the
  // running process, so a folder standing in for a machine has none.
  if (files_.IsMachine()) {
    // The first variable that is set and not empty wins, in this order.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        page.items.push_back({"Language", value, {}});
        break;
      }
    }
  }
  return page;
}

Page Machine::SystemSummary() const {
  Page page{"System Summary", {}};
  // Only the fields any user may read: serial numbers and UUIDs stay out.
  const struct {
    const char* file;
    const char* property;
  } fields[] = {{"sys_vendor", "Manufacturer"}, {"product_name", "Model"}, {"product_version", "Version"}};
  for (const auto& field : fields) {
    std::string value;
    if (files_.ReadLine(std::string("sys/class/dmi/id/") + field.file, value))
      AddIfKnown(page.items, field.property, value);
  }
  // Reuses the helpers of the other pages, so these values match the ones shown there.
  AddIfKnown(page.items, "Computer Name", ComputerName());
  AddIfKnown(page.items, "Operating System", OperatingSystemName());
  AddIfKnown(page.items, "Processor", ProcessorName());
  AddIfKnown(page.items, "Total Memory", TotalMemory());
  return page;
}

Page Machine::Motherboard() const {
  Page page{"Motherboard", {}};
  const struct {
    const char* file;
    const char* property;
  } fields[] = {
      {"board_vendor", "Manufacturer"}, {"board_name", "Model"},     {"bios_vendor", "BIOS Manufacturer"},
      {"bios_version", "BIOS Version"}, {"bios_date", "BIOS Date"},
  };
  for (const auto& field : fields) {
    std::string value;
    if (files_.ReadLine(std::string("sys/class/dmi/id/") + field.file, value))
      AddIfKnown(page.items, field.property, value);
  }
  return page;
}

Page Machine::Processor() const {
  Page page{"CPU Info", {}};
  const CpuInfo info = ReadCpuInfo(files_);
  // Without any "processor" line the page has no items.
  if (info.logical == 0) return page;
  auto value = [&info](const char* key) { return Field(info.first, key); };
  Item processor{"Processor", value("model name"), {}};
  AddIfKnown(processor.parts, "Manufacturer", value("vendor_id"));

  // Cores and packages as the kernel's topology counts them; without it,
  // what the processor says of itself.
  std::set<std::pair<std::string, std::string>> cores;
  std::set<std::string> packages;
  std::string maxSpeed;
  for (const std::string& cpu : files_.List("sys/devices/system/cpu")) {
    if (!IsCpuFolder(cpu)) continue;
    std::string package, core;
    if (files_.ReadLine("sys/devices/system/cpu/" + cpu + "/topology/physical_package_id", package) &&
        files_.ReadLine("sys/devices/system/cpu/" + cpu + "/topology/core_id", core)) {
      cores.emplace(package, core);
      packages.insert(package);
    }
  }
  // Falls back to cpuinfo's "cpu cores" when no topology files could be read.
  AddIfKnown(processor.parts, "Cores", cores.empty() ? value("cpu cores") : std::to_string(cores.size()));
  if (!packages.empty()) processor.parts.push_back({"Packages", std::to_string(packages.size()), {}});
  processor.parts.push_back({"Logical Processors", std::to_string(info.logical), {}});
  if (!value("cpu MHz").empty()) processor.parts.push_back({"Speed", value("cpu MHz") + " MHz", {}});
  unsigned long long kilohertz = 0;
  if (files_.ReadLine("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", maxSpeed) &&
      ParseNumber(maxSpeed, kilohertz))
    processor.parts.push_back({"Maximum Speed", std::to_string(kilohertz / 1000) + " MHz", {}});
  AddIfKnown(processor.parts, "Family", value("cpu family"));
  AddIfKnown(processor.parts, "Model", value("model"));
  AddIfKnown(processor.parts, "Stepping", value("stepping"));
  // Uses cpu0's cache folders only, in natural order. An entry needs an "index" prefix and
  // readable level, type and size files; level 1 with type Data makes "L1 Data Cache".
  for (const std::string& index : files_.List("sys/devices/system/cpu/cpu0/cache")) {
    const std::string folder = "sys/devices/system/cpu/cpu0/cache/" + index + "/";
    std::string level, type, size;
    if (index.compare(0, 5, "index") != 0 || !files_.ReadLine(folder + "level", level) ||
        !files_.ReadLine(folder + "type", type) || !files_.ReadLine(folder + "size", size))
      continue;
    processor.parts.push_back({"L" + level + " " + type + " Cache", size, {}});
  }
  AddIfKnown(processor.parts, "Cache Size", value("cache size"));
  page.items.push_back(processor);
  return page;
}

Page Machine::Memory() const {
  Page page{"Memory", {}};
  const auto info = files_.ReadPairs("proc/meminfo", ':');
  const struct {
    const char* key;
    const char* property;
  } fields[] = {{"MemTotal", "Total Physical Memory"},
                {"MemAvailable", "Available Physical Memory"},
                {"SwapTotal", "Total Swap Space"}};
  for (const auto& field : fields) {
    unsigned long long bytes = 0;
    // Each field stands alone, so a missing MemAvailable drops only its line.
    if (KilobyteValue(Field(info, field.key), bytes)) page.items.push_back({field.property, Megabytes(bytes), {}});
  }
  return page;
}

}  // namespace siw
