#include "tests/support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "platform/AbstractSocketName.h"

namespace testing_support {

namespace {

// Whether a listening socket's local address in one of the kernel's tables
// (/proc/net/tcp, /proc/net/tcp6) satisfies `matches`.
template <typename Match>
bool TableHasListener(const char* tableName, const Match& matches) {
  std::ifstream table(tableName);
  std::string local, remote, state, line;
  std::getline(table, line);
  while (table >> line >> local >> remote >> state) {
    if (state == "0A" && matches(local)) return true;
    std::getline(table, line);
  }
  return false;
}

// A port whose bind by a listener would succeed now: nothing listens on it
// and no connection's own end holds it.
bool CanListenOn(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound;
}

// The first port of the kernel's range for the local ends of outgoing
// connections.
unsigned LocalPortRangeStart() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  unsigned start = 0;
  return range >> start ? start : 32768;
}

// A port the kernel picks itself, as before ports were handed out from a
// range of their own.
unsigned short KernelPickedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  unsigned short port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

}  // namespace

// Ports come from below the kernel's range for outgoing connections, so
// that no connection's own end takes one between this look and the
// program's bind; and each is held for the life of this process under an
// abstract socket name, so that no other test process is given it too.
// (A port the kernel picked could go to a second test at once: its server
// then failed to listen, and its client reached this test's server.)
unsigned short FreeLoopbackPort() {
  constexpr unsigned kFirst = 10000;
  const unsigned end = std::min(LocalPortRangeStart(), 65536u);
  if (end <= kFirst + 100) return KernelPickedPort();
  const unsigned count = end - kFirst;
  const unsigned start = std::random_device()() % count;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned short port = static_cast<unsigned short>(kFirst + (start + i) % count);
    bool taken = false;
    const int reservation = platform::BindAbstractName("vantora-test-port-" + std::to_string(port), &taken);
    if (reservation < 0) continue;
    if (CanListenOn(port)) return port;  // the reservation stays open until this process ends
    ::close(reservation);
  }
  return 0;
}

bool IsListening(unsigned short port) {
  char wanted[32];
  std::snprintf(wanted, sizeof(wanted), "0100007F:%04X", port);
  return TableHasListener("/proc/net/tcp", [&](const std::string& local) { return local == wanted; });
}

bool IsListeningAnywhere(unsigned short port) {
  char suffix[8];
  std::snprintf(suffix, sizeof(suffix), ":%04X", port);
  const auto endsWithPort = [&](const std::string& local) {
    return local.size() > 5 && local.compare(local.size() - 5, 5, suffix) == 0;
  };
  return TableHasListener("/proc/net/tcp", endsWithPort) || TableHasListener("/proc/net/tcp6", endsWithPort);
}

}  // namespace testing_support
