/*
 * For each disk that has a device id, adds a Disk element with its name, index and model. When the
 * platform registry holds the device's key, it also adds two cache settings read from the key's
 * Device Parameters\Disk subkey.
 */
#include <cstdint>

#include "platform/IRegistry.h"
#include "platform/Platform.h"
#include "sysdesc/SystemProbes.h"

namespace sysdesc {

namespace {

wxString CacheSettingText(platform::IRegistry& registry, const wxString& key, const wxString& name) {
  uint32_t value = 0;
  // Gives one of three answers: a missing value is "Default", 0 is "Disabled", and any other
  // number, such as 1, is "Enabled".
  if (!registry.ReadNumber(key, name, value)) return "Default";
  return value != 0 ? "Enabled" : "Disabled";
}

}  // namespace

void AddDiskDrivePolicies(Xml2Node additional, const std::vector<DiskDriveEntry>& disks) {
  if (!additional.IsValid()) return;
  Xml2Node policies = additional.NewChild("DiskDrivePolicies");
  platform::IRegistry* registry = platform::Get<platform::IRegistry>();
  for (const DiskDriveEntry& disk : disks) {
    // A disk without a device id gets no element at all, unlike a disk the registry does not know.
    if (disk.pnpDeviceId.empty()) continue;
    // The device id is appended as a path below the Enum key.
    const wxString deviceKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\" + disk.pnpDeviceId;
    Xml2Node element = policies.NewChild("Disk");
    element.NewProp("Name", disk.name);
    element.NewProp("Index", disk.index);
    element.NewProp("Model", disk.model);
    // A disk the device database does not know keeps its element without
    // settings; the disks after it are still described.
    if (registry == nullptr || !registry->KeyExists(deviceKey)) continue;
    // The settings sit one subkey lower; each value missing there reads as "Default".
    const wxString parametersKey = deviceKey + "\\Device Parameters\\Disk";
    element.NewChild("UserWriteCacheSetting", CacheSettingText(*registry, parametersKey, "UserWriteCacheSetting"));
    element.NewChild("CacheIsPowerProtected", CacheSettingText(*registry, parametersKey, "CacheIsPowerProtected"));
  }
}

}  // namespace sysdesc
