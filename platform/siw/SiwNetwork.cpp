/*
 * Builds the network pages. Adapters come from the folders of sys/class/net, joined by name with
 * the addresses from ReadInterfaceAddresses. Routes are parsed from proc/net/route, and DNS
 * servers from the nameserver lines of etc/resolv.conf. Each list is capped: 256 adapters, 64
 * routes and 16 servers.
 */
#include <arpa/inet.h>

#include <sstream>

#include "SiwMachine.h"
#include "SiwSources.h"

namespace siw {

namespace {

// proc/net/route writes IPv4 addresses as 8 hexadecimal digits in the
// machine's byte order, which is the order of the address in memory.
bool RouteAddress(const std::string& hex, std::string& dotted) {
  // Exactly 8 hexadecimal digits, so stoul cannot throw and the value fits 32 bits.
  if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  in_addr address{};
  // The number is stored without byte swapping. On a little-endian machine "0100A8C0" lands in
  // memory as C0 A8 00 01, which is 192.168.0.1.
  address.s_addr = static_cast<in_addr_t>(std::stoul(hex, nullptr, 16));
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr) return false;
  dotted = text;
  return true;
}

}  // namespace

Page Machine::NetworkAdapters() const {
  Page page{"Network Adapters", {}};
  // Read once and then scanned for each adapter by exact interface name.
  const auto addresses = ReadInterfaceAddresses(files_);
  for (const std::string& name : files_.List("sys/class/net", 256)) {
    const std::string folder = "sys/class/net/" + name + "/";
    Item adapter{"Adapter", name, {}};
    std::string mac, state, carrier, speed, mtu;
    if (files_.ReadLine(folder + "address", mac)) adapter.parts.push_back({"MAC Address", mac, {}});
    if (files_.ReadLine(folder + "operstate", state)) adapter.parts.push_back({"State", state, {}});
    // Reading "carrier" or "speed" of an interface that is down fails.
    if (files_.ReadLine(folder + "carrier", carrier))
      adapter.parts.push_back({"Connected", carrier == "1" ? "Yes" : "No", {}});
    unsigned long long megabits = 0;
    // The speed is shown only when it is a plain decimal number.
    if (files_.ReadLine(folder + "speed", speed) && ParseNumber(speed, megabits))
      adapter.parts.push_back({"Speed", speed + " Mbps", {}});
    if (files_.ReadLine(folder + "mtu", mtu)) adapter.parts.push_back({"MTU", mtu, {}});
    // An interface is called wireless when its folder holds a "wireless" entry.
    adapter.parts.push_back({"Wireless", files_.Exists(folder + "wireless") ? "Yes" : "No", {}});
    for (const auto& [interface, address] : addresses)
      if (interface == name) adapter.parts.push_back({"IP Address", address, {}});
    page.items.push_back(adapter);
  }
  return page;
}

Page Machine::Routes() const {
  Page page{"Routes", {}};
  std::string text;
  files_.Read("proc/net/route", text);
  std::istringstream in(text);
  std::string line;
  // The first line holds column names, not a route.
  std::getline(in, line);  // the heading
  while (std::getline(in, line) && page.items.size() < 64) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags, mask, ignored;
    // Column order: interface, destination, gateway and flags, then three skipped columns, then
    // the mask as the eighth field. Shorter lines are skipped.
    if (!(fields >> interface >> destination >> gateway >> flags >> ignored >> ignored >> ignored >> mask)) continue;
    std::string destinationText, gatewayText, maskText;
    if (!RouteAddress(destination, destinationText) || !RouteAddress(gateway, gatewayText) ||
        !RouteAddress(mask, maskText))
      continue;
    if (destinationText == "0.0.0.0" && maskText == "0.0.0.0") {
      page.items.push_back({"Default Gateway", gatewayText, {{"Interface", interface, {}}}});
    } else {
      page.items.push_back({"Route",
                            destinationText + "/" + maskText,
                            {{"Gateway", gatewayText, {}}, {"Interface", interface, {}}}});
    }
  }
  return page;
}

Page Machine::NameServers() const {
  Page page{"DNS", {}};
  std::string text;
  files_.Read("etc/resolv.conf", text);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && page.items.size() < 16) {
    std::istringstream fields(line);
    std::string keyword, server;
    // Only lines whose first word is exactly "nameserver" count; comments, "search" and "options"
    // lines are skipped.
    if (fields >> keyword >> server && keyword == "nameserver") page.items.push_back({"DNS Server", server, {}});
  }
  return page;
}

}  // namespace siw
