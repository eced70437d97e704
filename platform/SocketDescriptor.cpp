#include "platform/SocketDescriptor.h"

#include <poll.h>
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

}  // namespace platform
