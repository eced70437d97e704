/*
 * Binds Unix stream sockets to names in Linux's abstract namespace, with a 64-bit FNV-1a digest
 * keeping overlong names apart.
 */
#include "platform/AbstractSocketName.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

std::string NameDigest(const std::string& text) {
  // The 64-bit FNV-1a offset basis and prime; each byte is mixed in by xor, then multiply.
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

int BindAbstractName(const std::string& name, bool* taken) {
  *taken = false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The first byte 0 puts the name in the abstract namespace.
  const size_t room = sizeof(address.sun_path) - 1;
  // With the usual 108-byte sun_path, room is 107: a 200-byte name becomes its first 90 bytes, "#"
  // and 16 hex digits, 107 in all.
  const std::string text = name.size() <= room ? name : name.substr(0, room - 17) + "#" + NameDigest(name);
  std::memcpy(address.sun_path + 1, text.data(), text.size());
  // The length ends right after the name, with no trailing zero, so the kernel takes exactly these
  // bytes as the name.
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    ::close(descriptor);
    *taken = error == EADDRINUSE;
    errno = error;
    return -1;
  }
  return descriptor;
}

}  // namespace platform
