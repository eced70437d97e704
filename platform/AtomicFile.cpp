#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>

namespace platform {
namespace {

wxString ErrnoText(int error) { return wxString::FromUTF8(std::strerror(error)); }

// The rename only survives a crash once the folder's entry is on disk too.
// Some file systems refuse to sync a folder; the data itself is synced by then.
void SyncFolderOf(const wxString& path) {
  wxString folder = wxFileName(path).GetPath();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.utf8_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(const wxString& path) : path_(path) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create() {
  Discard();
  committed_ = false;
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    wxString candidate =
        wxString::Format("%s.tmp.%ld.%u", path_, static_cast<long>(::getpid()), counter.fetch_add(1));
    int fd = ::open(candidate.utf8_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // A replaced file keeps its permissions (a workload script stays
      // executable, a private state file stays private).
      struct stat existing;
      if (::stat(path_.utf8_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
      fd_ = fd;
      tempPath_ = candidate;
      return true;
    }
    if (errno != EEXIST) {
      wxLogWarning("%s: cannot create a temporary file for %s: %s", "AtomicFile::Create", path_,
                   ErrnoText(errno));
      return false;
    }
  }
  wxLogWarning("%s: no free temporary name for %s", "AtomicFile::Create", path_);
  return false;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      wxLogWarning("%s: cannot write %s: %s", "AtomicFile::Write", tempPath_, ErrnoText(errno));
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool AtomicFile::Commit() {
  if (fd_ < 0) return false;
  if (::fsync(fd_) != 0) {
    wxLogWarning("%s: cannot flush %s: %s", "AtomicFile::Commit", tempPath_, ErrnoText(errno));
    Discard();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    wxLogWarning("%s: cannot close %s: %s", "AtomicFile::Commit", tempPath_, ErrnoText(errno));
    Discard();
    return false;
  }
  if (::rename(tempPath_.utf8_str(), path_.utf8_str()) != 0) {
    wxLogWarning("%s: cannot rename %s to %s: %s", "AtomicFile::Commit", tempPath_, path_,
                 ErrnoText(errno));
    Discard();
    return false;
  }
  committed_ = true;
  SyncFolderOf(path_);
  return true;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.utf8_str());
  tempPath_.clear();
}

}  // namespace platform
