// The network adapters of SysfsManagementQuery and their configurations:
// state from sys/class/net, default gateways from the kernel's IPv4 routing
// table, addresses from the injected reader.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/LimitedFileRead.h"
#include "platform/SysfsManagementQuery.h"

namespace platform {

namespace {

constexpr unsigned long kInterfaceUp = 0x1;  // IFF_UP
constexpr unsigned long kRouteUp = 0x1;      // RTF_UP
constexpr unsigned long kRouteGateway = 0x2; // RTF_GATEWAY

bool ParseHex(const std::string& text, unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str(), &end, 16);
  // The whole text must be used up, so "1x" is refused. strtoul with base 16 also accepts a
  // leading "0x", which is how the flags files in sys/class/net are written.
  return end != nullptr && *end == '\0';
}

// The routing table writes an IPv4 address as the hexadecimal of its 32
// bits in the machine's byte order, which is little-endian here.
std::string DottedQuad(unsigned long address) {
  std::ostringstream text;
  text << (address & 0xFF) << '.' << ((address >> 8) & 0xFF) << '.' << ((address >> 16) & 0xFF) << '.'
       << ((address >> 24) & 0xFF);
  return text.str();
}

struct DefaultRoute {
  std::string interfaceName;
  std::string gateway;
  unsigned long metric;
};

std::vector<DefaultRoute> ReadDefaultRoutes(const std::string& path) {
  std::vector<DefaultRoute> routes;
  std::string content;
  // An unreadable route table gives no routes, not a failure, so configurations are still listed
  // without gateways.
  if (!ReadSystemFile(path, content)) return routes;
  std::istringstream file(content);
  std::string line;
  if (!std::getline(file, line)) return routes;  // the header
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refCount, use, metric, mask;
    // The columns are read in route-table order: Iface, Destination, Gateway, Flags, RefCnt, Use,
    // Metric, Mask. A line with fewer fields is skipped.
    if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    unsigned long destinationValue = 0, gatewayValue = 0, flagsValue = 0, maskValue = 0, metricValue = 0;
    if (!ParseHex(destination, destinationValue) || !ParseHex(gateway, gatewayValue) ||
        !ParseHex(flags, flagsValue) || !ParseHex(mask, maskValue))
      continue;
    metricValue = std::strtoul(metric.c_str(), nullptr, 10);
    // A default route has destination and mask both zero and is both up and through a gateway. A
    // route missing either flag is dropped.
    if (destinationValue != 0 || maskValue != 0 || (flagsValue & (kRouteUp | kRouteGateway)) !=
                                                       (kRouteUp | kRouteGateway))
      continue;
    routes.push_back({name, DottedQuad(gatewayValue), metricValue});
  }
  // stable_sort keeps the table's own order among routes with equal metrics.
  std::stable_sort(routes.begin(), routes.end(),
                   [](const DefaultRoute& a, const DefaultRoute& b) { return a.metric < b.metric; });
  return routes;
}

std::vector<wxString> Texts(const std::vector<std::string>& values) {
  std::vector<wxString> texts;
  for (const std::string& value : values) texts.push_back(wxString::FromUTF8(value));
  return texts;
}

}  // namespace

bool SysfsManagementQuery::ReadNetworkAdapters(std::vector<ManagementObject>& objects) const {
  std::vector<std::string> names;
  if (!ListInterfaces(names)) return false;
  for (const std::string& name : names) {
    const std::string folder = "sys/class/net/" + name + "/";
    ManagementObject adapter;
    adapter.Set("Name", wxString::FromUTF8(name));
    adapter.Set("NetConnectionID", wxString::FromUTF8(name));
    std::string value;
    if (ReadLine(folder + "ifindex", value)) adapter.Set("InterfaceIndex", wxString::FromUTF8(value));
    if (ReadLine(folder + "address", value)) adapter.Set("MACAddress", wxString::FromUTF8(value));

    unsigned long flags = 0;
    // Without readable flags, the adapter keeps only its name, index and MAC. NetEnabled and
    // NetConnectionStatus are left out.
    if (!ReadLine(folder + "flags", value) || !ParseHex(value, flags)) {
      objects.push_back(adapter);
      continue;
    }
    const bool up = (flags & kInterfaceUp) != 0;
    adapter.Set("NetEnabled", up ? "true" : "false");
    std::string operState;
    // An administratively down interface is status 0, whatever its operstate says.
    if (!up) {
      adapter.Set("NetConnectionStatus", "0");
    } else if (ReadLine(folder + "operstate", operState)) {
      std::string carrier;
      const bool hasCarrier = ReadLine(folder + "carrier", carrier) && carrier == "1";
      const char* status = nullptr;
      if (operState == "up") {
        status = "2";
      } else if (operState == "dormant") {
        status = "8";
      } else if (operState == "down" || operState == "lowerlayerdown") {
        status = "7";
      } else if (operState == "notpresent") {
        status = "4";
      } else if (operState == "unknown") {
        // Drivers that report "unknown" are judged by carrier: "1" counts as connected, anything
        // else or an unreadable file as media disconnected.
        status = hasCarrier ? "2" : "7";
      }
      // Other states, such as "testing", and an unreadable operstate leave NetConnectionStatus
      // out.
      if (status != nullptr) adapter.Set("NetConnectionStatus", status);
    }
    objects.push_back(adapter);
  }
  return true;
}

bool SysfsManagementQuery::ReadAdapterConfigurations(std::vector<ManagementObject>& objects) const {
  std::vector<std::string> names;
  if (!ListInterfaces(names)) return false;
  // The route table and the address reader are each read once per query and shared by every
  // interface.
  const std::vector<DefaultRoute> routes = ReadDefaultRoutes(Path("proc/net/route"));
  // Without a reader, every interface gets an empty IPAddress list and IPEnabled "false".
  const InterfaceAddresses addresses = addresses_ ? addresses_() : InterfaceAddresses();
  for (const std::string& name : names) {
    const std::string folder = "sys/class/net/" + name + "/";
    ManagementObject configuration;
    configuration.Set("SettingID", wxString::FromUTF8(name));
    configuration.Set("Description", wxString::FromUTF8(name));
    std::string value;
    if (ReadLine(folder + "ifindex", value)) configuration.Set("InterfaceIndex", wxString::FromUTF8(value));
    if (ReadLine(folder + "address", value)) configuration.Set("MACAddress", wxString::FromUTF8(value));
    auto own = addresses.find(name);
    const std::vector<std::string> ownAddresses = own != addresses.end() ? own->second : std::vector<std::string>();
    configuration.SetList("IPAddress", Texts(ownAddresses));
    configuration.Set("IPEnabled", ownAddresses.empty() ? "false" : "true");
    std::vector<std::string> gateways;
    // Gateways keep the metric order of routes, so the lowest metric comes first.
    for (const DefaultRoute& route : routes)
      if (route.interfaceName == name) gateways.push_back(route.gateway);
    configuration.SetList("DefaultIPGateway", Texts(gateways));
    objects.push_back(configuration);
  }
  return true;
}

}  // namespace platform
