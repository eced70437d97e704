#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/IManagementQuery.h"

namespace platform {

// The addresses of each network interface by name, IPv4 first, as numeric
// texts.
using InterfaceAddresses = std::map<std::string, std::vector<std::string>>;
using InterfaceAddressReader = std::function<InterfaceAddresses()>;

// Answers management queries from the files the kernel and udev keep, read
// below `root` ("/" for the machine itself); nothing outside it is read,
// except what the system's own symbolic links under sys/class/net lead to.
//
//   Win32_Volume: one object per link in dev/disk/by-label (its name decoded
//     from udev's \xHH escapes), then one per mounted /dev device without a
//     label. DeviceID (the device), Label, Name (the first mount point from
//     proc/mounts, or the device when not mounted), FileSystem (when
//     mounted).
//   Win32_NetworkAdapter: one object per folder of sys/class/net. Name and
//     NetConnectionID (the interface name), InterfaceIndex, MACAddress,
//     NetEnabled ("true" when the interface is up), NetConnectionStatus (0
//     disconnected: the interface is down; 2 connected; 4 hardware not
//     present; 7 media disconnected: up without a link; 8 authenticating:
//     the link waits for authentication); a value that cannot be read is
//     left out.
//   Win32_NetworkAdapterConfiguration: the same interfaces. SettingID and
//     Description (the interface name), InterfaceIndex, MACAddress,
//     IPAddress (from `addresses`), IPEnabled ("true" with an address),
//     DefaultIPGateway (the IPv4 default routes of proc/net/route through
//     the interface, lowest metric first).
//   Win32_DiskDrive: one object per entry of sys/block that has a device of
//     its own (not loop, RAM, device-mapper or RAID devices), CD and DVD
//     drives left out, in name order. PNPDeviceID (BLOCK\<kernel name>, as
//     in BLOCK\sda), Name (the /dev path), Index (its place in that order, from 0),
//     Model (the device's model text, "" when it has none).
//
// ExecQuery keeps no state between calls, so it may also run on a worker
// thread.
class SysfsManagementQuery : public IManagementQuery {
 public:
  SysfsManagementQuery(std::string root, InterfaceAddressReader addresses);

  bool ExecQuery(const wxString& query, std::vector<ManagementObject>& objects) override;

 private:
  bool ReadVolumes(std::vector<ManagementObject>& objects) const;
  bool ReadNetworkAdapters(std::vector<ManagementObject>& objects) const;
  bool ReadAdapterConfigurations(std::vector<ManagementObject>& objects) const;
  bool ReadDiskDrives(std::vector<ManagementObject>& objects) const;

  // The interface names below sys/class/net, sorted; false when the folder
  // cannot be listed.
  bool ListInterfaces(std::vector<std::string>& names) const;
  // The first line of a file below the root, trailing white space removed.
  bool ReadLine(const std::string& relative, std::string& line) const;
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  std::string root_;
  InterfaceAddressReader addresses_;
};

}  // namespace platform
