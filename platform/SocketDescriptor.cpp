#include "platform/SocketDescriptor.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace platform {

bool WaitWritable(int descriptor, int timeoutMs) {
  pollfd entry{descriptor, POLLOUT, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (entry.revents & POLLOUT) != 0 && (entry.revents & (POLLERR | POLLHUP)) == 0;
}

bool HasPeerHungUp(int descriptor) {
  pollfd entry{descriptor, POLLRDHUP, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool HasBytesToRead(int descriptor) {
  int available = 0;
  return ::ioctl(descriptor, FIONREAD, &available) == 0 && available > 0;
}

bool SetNoDelay(int descriptor) {
  const int on = 1;
  return ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

bool IsNoDelaySet(int descriptor) {
  int value = 0;
  socklen_t length = sizeof(value);
  return ::getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

}  // namespace platform
