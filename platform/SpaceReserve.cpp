/*
 * Keeps a reserve file whose blocks are truly allocated, so that deleting it later frees space for
 * a write that must succeed. ReserveSpace keeps a fitting file as it is, and otherwise removes it
 * and builds a new one through Allocate. Allocate tries posix_fallocate first and falls back to
 * writing bytes itself. ReleaseSpace removes the file.
 */
#include "platform/SpaceReserve.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

namespace platform {

namespace {

wxString ErrnoText(int error) { return wxString::FromUTF8(std::strerror(error)); }

// Blocks taken for real: a file system without allocation calls gets
// written bytes, which no file system keeps as a hole. They are not zeros,
// which a compressing file system would keep in almost nothing.
bool Allocate(int fd, size_t bytes) {
  // posix_fallocate returns its error number instead of setting errno. That is why errno is set by
  // hand before returning, so the caller's log shows the real reason.
  const int allocated = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  if (allocated == 0) return true;
  // Only "not supported" and "invalid" switch to the write fallback. Other errors, such as ENOSPC,
  // fail at once.
  if (allocated != EOPNOTSUPP && allocated != EINVAL) {
    errno = allocated;
    return false;
  }
  char block[4096];
  // A fixed linear congruential generator fills the block with varied bytes, so a compressing file
  // system cannot store it in almost no space.
  unsigned state = 2012;
  for (char& byte : block) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  // Writes whole 4096-byte blocks and then a shorter last part. For example, 10000 bytes go out as
  // 4096, 4096 and 1808. A short write just carries on from where it stopped.
  for (size_t written = 0; written < bytes;) {
    const size_t part = bytes - written < sizeof(block) ? bytes - written : sizeof(block);
    const ssize_t done = ::write(fd, block, part);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    written += static_cast<size_t>(done);
  }
  // fsync makes sure the blocks are really given to the file before success is reported.
  return ::fsync(fd) == 0;
}

}  // namespace

bool ReserveSpace(const wxString& path, size_t bytes, const char* caller) {
  struct stat status{};
  // lstat does not follow symbolic links, so a link is never taken as the reserve. st_blocks
  // counts 512-byte units, and a sparse file of the right size fails this test and is rebuilt.
  if (::lstat(path.utf8_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<size_t>(status.st_size) == bytes && static_cast<size_t>(status.st_blocks) * 512 >= bytes)
    return true;
  ReleaseSpace(path, caller);
  // O_EXCL with O_NOFOLLOW means that if something appeared at the path after the unlink, the open
  // fails instead of writing through it.
  const int fd = ::open(path.utf8_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    wxLogWarning("%s: cannot make the space reserve %s: %s", caller, path, ErrnoText(errno));
    return false;
  }
  const bool allocated = Allocate(fd, bytes);
  // errno is saved before close, which could overwrite it.
  const int error = errno;
  ::close(fd);
  // A partly allocated file is unlinked so that no reserve of the wrong size is left behind.
  if (allocated) return true;
  ::unlink(path.utf8_str());
  wxLogWarning("%s: cannot reserve %zu bytes in %s: %s", caller, bytes, path, ErrnoText(error));
  return false;
}

bool ReleaseSpace(const wxString& path, const char* caller) {
  // A reserve that is already gone counts as released.
  if (::unlink(path.utf8_str()) == 0 || errno == ENOENT) return true;
  wxLogWarning("%s: cannot remove the space reserve %s: %s", caller, path, ErrnoText(errno));
  return false;
}

}  // namespace platform
