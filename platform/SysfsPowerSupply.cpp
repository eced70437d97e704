/*
 * Reports batteries and AC power from the power_supply folders under root_. ReadValue and
 * ReadNumber read one attribute's first line, and ReadNumber also turns micro units into milli
 * units. ListBatteries picks the machine's own batteries and their capacities. QueryBatteryStatus
 * gives the charge left, and decides whether the machine is on line first through GetAcLineStatus
 * and then through the battery's own status.
 */
#include "platform/SysfsPowerSupply.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/FolderEntries.h"
#include "platform/LimitedFileRead.h"

namespace platform {

namespace {

// Which pair of files a battery reports its capacities in. Energy is
// preferred: it is what the capacities mean; charge gives the same ratios.
struct CapacityFiles {
  const char* designed;
  const char* full;
  const char* now;
};
constexpr CapacityFiles kEnergyFiles{"energy_full_design", "energy_full", "energy_now"};
constexpr CapacityFiles kChargeFiles{"charge_full_design", "charge_full", "charge_now"};

bool IsMainsType(const std::string& type) { return type == "Mains" || type.rfind("USB", 0) == 0; }

}  // namespace

SysfsPowerSupply::SysfsPowerSupply(std::string root) : root_(std::move(root)) {}

bool SysfsPowerSupply::ListSupplies(std::vector<std::string>& names) const {
  // A missing folder, reported as ENOENT, means a machine with no power supplies: that is success
  // with no names. Any other listing failure fails.
  if (!ListFolderEntries(root_, names)) return errno == ENOENT;
  return true;
}

bool SysfsPowerSupply::ReadValue(const std::string& supply, const std::string& attribute,
                                 std::string& value) const {
  std::string content;
  if (!ReadSystemFile(root_ + "/" + supply + "/" + attribute, content)) return false;
  std::istringstream file(content);
  std::string line;
  if (!std::getline(file, line) && line.empty()) return false;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  value = line;
  return true;
}

bool SysfsPowerSupply::ReadNumber(const std::string& supply, const std::string& attribute,
                                  uint32_t& value) const {
  std::string text;
  if (!ReadValue(supply, attribute, text) || text.empty()) return false;
  // Only plain digits are accepted, so signs, spaces and an empty value fail.
  if (text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
  // errno is cleared first so that ERANGE can only come from this conversion.
  if (errno == ERANGE) return false;
  // Micro units in the folder, milli units in the capacities.
  const unsigned long long milli = number / 1000;
  // For example, "45000000" µWh becomes 45000 mWh. Values above the uint32 maximum are clamped to
  // it, not wrapped.
  value = static_cast<uint32_t>(std::min<unsigned long long>(milli, std::numeric_limits<uint32_t>::max()));
  return true;
}

bool SysfsPowerSupply::ListBatteries(std::vector<BatteryDevice>& batteries) {
  batteries.clear();
  std::vector<std::string> names;
  if (!ListSupplies(names)) return false;
  for (const std::string& name : names) {
    std::string type;
    // Supplies whose type cannot be read are skipped, as mains supplies are.
    if (!ReadValue(name, "type", type) || type != "Battery") continue;
    // An empty battery bay, and the batteries of mice and other devices, are
    // not batteries of the machine.
    std::string present;
    // A missing present or scope file keeps the battery. Only an explicit "0" or "Device" drops
    // it.
    if (ReadValue(name, "present", present) && present == "0") continue;
    std::string scope;
    if (ReadValue(name, "scope", scope) && scope == "Device") continue;
    BatteryDevice battery;
    battery.name = name;
    // Whether energy_full can be read decides energy or charge files for all three values. type is
    // only scratch space here.
    const CapacityFiles& files = ReadValue(name, kEnergyFiles.full, type) ? kEnergyFiles : kChargeFiles;
    // A capacity that cannot be read leaves that field of battery as it was.
    ReadNumber(name, files.designed, battery.designedCapacity);
    ReadNumber(name, files.full, battery.fullChargedCapacity);
    batteries.push_back(battery);
  }
  return true;
}

bool SysfsPowerSupply::QueryBatteryStatus(const BatteryDevice& battery, uint32_t& remaining,
                                          bool& onLine) {
  std::string unused;
  const CapacityFiles& files =
      ReadValue(battery.name, kEnergyFiles.full, unused) ? kEnergyFiles : kChargeFiles;
  uint32_t now = 0;
  // Without a readable "now" value, the status fails and remaining and onLine are left untouched.
  if (!ReadNumber(battery.name, files.now, now)) return false;
  remaining = now;
  // The mains supplies know best whether AC power is there; a machine that
  // lists none is judged by whether its battery is draining.
  const AcLineStatus line = GetAcLineStatus();
  if (line != AcLineStatus::Unknown) {
    onLine = line == AcLineStatus::Online;
  } else {
    std::string status;
    // A missing or unreadable status counts as on line. Only "Discharging" means running on the
    // battery.
    onLine = !(ReadValue(battery.name, "status", status) && status == "Discharging");
  }
  return true;
}

AcLineStatus SysfsPowerSupply::GetAcLineStatus() {
  std::vector<std::string> names;
  if (!ListSupplies(names)) return AcLineStatus::Unknown;
  bool sawMains = false;
  for (const std::string& name : names) {
    std::string type;
    std::string online;
    // Mains and USB supplies without a readable online file are ignored, as if they were not
    // there.
    if (!ReadValue(name, "type", type) || !IsMainsType(type)) continue;
    if (!ReadValue(name, "online", online)) continue;
    sawMains = true;
    // The first mains supply reporting anything other than "0" makes the answer Online at once.
    if (!online.empty() && online != "0") return AcLineStatus::Online;
  }
  // Offline needs at least one mains supply whose online value could be read. Without one, the
  // answer is Unknown.
  return sawMains ? AcLineStatus::Offline : AcLineStatus::Unknown;
}

}  // namespace platform
