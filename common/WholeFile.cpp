/*
 * Replaces a file by writing a uniquely named sibling, flushing and closing it, then renaming it
 * over the target. Any failed step sets the error text from errno and removes the sibling.
 */
#include "common/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/XmlText.h"

namespace {

wxString SystemError(const char* what) { return wxString::Format("%s: %s", what, FromCString(std::strerror(errno))); }

// The process id plus a per-process counter keeps concurrent writers apart, and O_EXCL refuses a
// name that exists anyway.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      // An interrupted write is retried; a short write advances the pointer and goes on.
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const wxString& path, const void* data, size_t size, wxString& error) {
  std::string target = ToCString(path);
  std::string temporary = TemporaryName(target);
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = SystemError("cannot create the file");
    return false;
  }
  struct stat existing;
  // The permission bits of an existing target are copied; a new file keeps 0666 less the umask.
  if (stat(target.c_str(), &existing) == 0) fchmod(fd, existing.st_mode & 07777);

  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  if (!ok) error = SystemError("cannot write");
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = SystemError("cannot flush");
  }
  // A close failure is reported only when nothing failed earlier, so the first error stays in
  // error.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = SystemError("cannot close");
  }
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = SystemError("cannot replace the file");
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}
