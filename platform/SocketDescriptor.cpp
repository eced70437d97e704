/*
 * Socket work done with plain POSIX and Linux calls on a raw descriptor. These are readiness
 * checks through poll and ioctl, keep-alive and Nagle options through setsockopt and getsockopt,
 * and listen-queue length. ListenRefusal works alone: it makes a throwaway socket, binds and
 * listens on it to learn whether a listener could start, then closes it.
 */
#include "platform/SocketDescriptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool WaitWritable(int descriptor, int timeoutMs) {
  pollfd entry{descriptor, POLLOUT, 0};
  int ready = 0;
  do {
    // Only an interrupting signal makes poll run again, and each retry restarts the full timeout.
    // A negative timeoutMs waits without limit.
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  // Writable is not enough: POLLERR or POLLHUP in the same result also gives false, so a broken
  // connection never counts as room to send.
  return ready == 1 && (entry.revents & POLLOUT) != 0 && (entry.revents & (POLLERR | POLLHUP)) == 0;
}

bool HasPeerHungUp(int descriptor) {
  pollfd entry{descriptor, POLLRDHUP, 0};
  // The timeout is zero, so this only samples the current state and never blocks. POLLRDHUP
  // reports the peer's shutdown even while its earlier data is unread.
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool HasBytesToRead(int descriptor) {
  int available = 0;
  // FIONREAD gives the number of bytes queued for reading. An ioctl failure and an empty queue
  // both give false.
  return ::ioctl(descriptor, FIONREAD, &available) == 0 && available > 0;
}

namespace {

bool SetInt(int descriptor, int level, int option, int value) {
  return ::setsockopt(descriptor, level, option, &value, sizeof(value)) == 0;
}

bool GetInt(int descriptor, int level, int option, int& value) {
  socklen_t length = sizeof(value);
  return ::getsockopt(descriptor, level, option, &value, &length) == 0;
}

}  // namespace

bool SetKeepAlive(int descriptor, const KeepAliveSettings& settings) {
  // SO_KEEPALIVE is written in both cases. The TCP tuning options are only touched when keep-alive
  // is on, so turning it off leaves their old values alone.
  if (!SetInt(descriptor, SOL_SOCKET, SO_KEEPALIVE, settings.enabled ? 1 : 0)) return false;
  if (!settings.enabled) return true;
  // The && chain stops at the first refusal, which leaves the options before it applied and the
  // ones after it unchanged.
  return SetInt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, settings.idleSeconds) &&
         SetInt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, settings.intervalSeconds) &&
         SetInt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, settings.probes) &&
         SetInt(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, settings.userTimeoutMs);
}

bool GetKeepAlive(int descriptor, KeepAliveSettings& settings) {
  int enabled = 0;
  if (!GetInt(descriptor, SOL_SOCKET, SO_KEEPALIVE, enabled)) return false;
  settings.enabled = enabled != 0;
  // All four TCP values are read even when keep-alive is off, so they show what would apply if it
  // were turned on.
  return GetInt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, settings.idleSeconds) &&
         GetInt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, settings.intervalSeconds) &&
         GetInt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, settings.probes) &&
         GetInt(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, settings.userTimeoutMs);
}

bool WidenListenBacklog(int descriptor) {
  // Listening again on a listening socket only changes its queue's length.
  return ::listen(descriptor, SOMAXCONN) == 0;
}

int GetListenBacklog(int descriptor) {
  // For a listening socket the kernel reports its queue's limit here.
  tcp_info info{};
  socklen_t length = sizeof(info);
  // A getsockopt failure, for example on a socket that is not TCP, gives -1.
  if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return -1;
  return static_cast<int>(info.tcpi_sacked);
}

bool SetNoDelay(int descriptor) { return SetInt(descriptor, IPPROTO_TCP, TCP_NODELAY, 1); }

bool IsNoDelaySet(int descriptor) {
  int value = 0;
  return GetInt(descriptor, IPPROTO_TCP, TCP_NODELAY, value) && value != 0;
}

std::string ListenRefusal(const std::string& dottedHost, unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_pton returns 1 only for a valid dotted IPv4 text. Host names and IPv6 texts are refused
  // before any socket is made.
  if (inet_pton(AF_INET, dottedHost.c_str(), &address.sin_addr) != 1) return "not an IPv4 address";
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return std::strerror(errno);
  // As the listener itself is made: a port held only by connections in
  // TIME_WAIT is free.
  const int on = 1;
  setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  std::string refusal;
  // Both a bind failure (such as the port being taken) and a listen failure report errno's text.
  // When both succeed, refusal stays empty.
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(descriptor, 1) != 0)
    refusal = std::strerror(errno);
  // The probe socket is always closed, so the port is free again for the real listener.
  close(descriptor);
  return refusal;
}

}  // namespace platform
