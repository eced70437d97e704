#include "tests/support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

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

}  // namespace

unsigned short FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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
