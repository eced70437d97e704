/*
 * Implements the save through a temporary file and a rename. Create opens a uniquely named
 * temporary file beside the target, Write appends to it, and Commit syncs it, closes it, renames
 * it and syncs the folder. Discard, also run by the destructor, closes and unlinks whatever was
 * not committed. The static helpers recognise the temporary names and sweep away what killed
 * writers left.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>

#include "platform/DurableFiles.h"

namespace platform {
namespace {

wxString ErrnoText(int error) { return wxString::FromUTF8(std::strerror(error)); }

bool IsDigits(const wxString& text) {
  if (text.empty()) return false;
  for (wxUniChar c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

AtomicFile::AtomicFile(const wxString& path, Access access) : path_(path), access_(access) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create() {
  // A second Create drops the temporary file of the first.
  Discard();
  committed_ = false;
  // Shared by every instance in the process: together with the pid it keeps two writers, even of
  // the same path, from picking one name. A name taken anyway (EEXIST) moves on to the next
  // counter value, for up to 100 tries.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    wxString candidate = TemporaryName(path_, static_cast<long>(::getpid()), counter.fetch_add(1));
    const bool ownerOnly = access_ == Access::OwnerOnly;
    int fd = ::open(candidate.utf8_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd >= 0) {
      // A replaced file keeps its permissions (a workload script stays
      // executable, a private state file stays private).
      struct stat existing;
      // Copies the old file's mode bits, set-id bits included, which the umask cannot narrow as it
      // does the 0666 given to open.
      if (!ownerOnly && ::stat(path_.utf8_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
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
      // Short writes resume at the first unwritten byte; an interrupted call is repeated.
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
  // Cleared before close so a later Discard never closes the number again, whatever close
  // returned.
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
  // Keeps the destructor's Discard from unlinking a temporary name that no longer exists after the
  // rename.
  committed_ = true;
  // The rename only survives a crash once the folder's entry is on disk
  // too: a resume may depend on it, so a failed sync fails the save.
  return SyncFolderOf(path_, "AtomicFile::Commit");
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.utf8_str());
  tempPath_.clear();
}

wxString AtomicFile::TemporaryName(const wxString& finalName, long pid, unsigned counter) {
  return wxString::Format("%s.tmp.%ld.%u", finalName, pid, counter);
}

bool AtomicFile::IsTemporaryNameOf(const wxString& entry, const wxString& finalName) {
  // "<final>.tmp.<pid>.<counter>": the last two parts are numbers, and the
  // final name before them is not empty.
  const wxString counter = entry.AfterLast('.');
  // For "state.json.tmp.412.7": counter "7", pid "412", stem "state.json.tmp", base "state.json".
  // An entry ".tmp.1.2" fails because its base is empty.
  const wxString rest = entry.BeforeLast('.');
  const wxString pid = rest.AfterLast('.');
  const wxString stem = rest.BeforeLast('.');
  if (!IsDigits(pid) || !IsDigits(counter) || !stem.EndsWith(".tmp")) return false;
  const wxString base = stem.Left(stem.length() - 4);
  return !base.empty() && (finalName.empty() || base == finalName);
}

int AtomicFile::RemoveLeftovers(const wxString& path) {
  const wxFileName target(path);
  wxString folder = target.GetPath();
  // A bare file name means the current folder.
  if (folder.empty()) folder = ".";
  return RemoveMatching(folder, target.GetFullName());
}

int AtomicFile::RemoveLeftoversIn(const wxString& folder) { return RemoveMatching(folder, wxString()); }

int AtomicFile::RemoveMatching(const wxString& folder, const wxString& finalName) {
  DIR* dir = ::opendir(folder.utf8_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    const wxString name = wxString::FromUTF8(entry->d_name);
    if (!IsTemporaryNameOf(name, finalName)) continue;
    const wxString leftover = folder + "/" + name;
    // Only a file of ours: never a folder or a link someone put there.
    struct stat info;
    // lstat, not stat, so a link is judged by itself and never followed; "." and ".." already fail
    // the name test.
    if (::lstat(leftover.utf8_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(leftover.utf8_str()) == 0) {
      wxLogVerbose("%s: removed %s, left by a writer that did not finish", "AtomicFile::RemoveMatching", leftover);
      ++removed;
    } else {
      wxLogWarning("%s: cannot remove %s: %s", "AtomicFile::RemoveMatching", leftover, ErrnoText(errno));
    }
  }
  ::closedir(dir);
  return removed;
}

}  // namespace platform
