#include "platform/HostResolution.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

std::string ResolveIpv4Host(const std::string& host, std::string& reason) {
  reason.clear();
  in6_addr ipv6{};
  if (inet_pton(AF_INET6, host.c_str(), &ipv6) == 1) {
    reason = "it is an IPv6 address";
    return std::string();
  }
  if (host.empty()) {
    reason = "it is empty";
    return std::string();
  }
  // No host name holds one, and a NUL would have the resolver asked for the
  // name up to it only.
  for (const char c : host) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      reason = "it holds a control character";
      return std::string();
    }
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // The resolver reads an address in any of the C library's older forms
  // (0x7f.1, 0177.0.0.1, 127.1) as the dotted one it stands for, before it
  // looks for a name: only the plain dotted form is an address as it stands.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* numeric = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &numeric) == 0) {
    freeaddrinfo(numeric);
    in_addr plain{};
    char text[INET_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, host.c_str(), &plain) == 1 && inet_ntop(AF_INET, &plain, text, sizeof text) != nullptr &&
        host == text)
      return host;
    reason = "it is not a plain dotted IPv4 address";
    return std::string();
  }
  hints.ai_flags = 0;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0) {
    reason = gai_strerror(status);
    return std::string();
  }
  std::string dotted;
  for (const addrinfo* entry = found; entry != nullptr && dotted.empty(); entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) dotted = text;
  }
  freeaddrinfo(found);
  if (dotted.empty()) reason = "no IPv4 address";
  return dotted;
}

}  // namespace platform
