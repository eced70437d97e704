/*
 * Lists each network interface's addresses as text. It walks the kernel's getifaddrs list once,
 * sorting IPv4 and IPv6 addresses into two maps keyed by interface name. It then appends each
 * interface's IPv6 entries after its IPv4 ones, so IPv4 comes first per interface.
 */
#include "platform/linux/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include <wx/log.h>

namespace platform {

InterfaceAddresses ReadInterfaceAddresses() {
  InterfaceAddresses ipv4;
  InterfaceAddresses ipv6;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    wxLogWarning("%s: unable to read the interface addresses: %s", "ReadInterfaceAddresses",
                 std::strerror(errno));
    // On failure the empty map goes back after a warning, so callers see no interfaces rather than
    // an error.
    return ipv4;
  }
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // Entries with no address or no name are skipped; other families, such as AF_PACKET, fall
    // through both branches.
    if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
        ipv4[entry->ifa_name].push_back(text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) != nullptr)
        ipv6[entry->ifa_name].push_back(text);
    }
  }
  freeifaddrs(list);
  // An interface that has only IPv6 addresses gets its entry in ipv4 created here by operator[].
  for (auto& [name, addresses] : ipv6)
    ipv4[name].insert(ipv4[name].end(), addresses.begin(), addresses.end());
  return ipv4;
}

}  // namespace platform
