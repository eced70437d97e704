/*
 * Gives name-level checks built on lstat, stat and realpath, plus a descriptor-based layer for
 * working inside one folder. OpenedFolder::Open walks from a root one entry at a time with
 * O_NOFOLLOW. The folder descriptor it ends with is then the anchor for every later *at call:
 * reads come back as OpenedFile, and new files go through a FolderFileWriter that acts through
 * that same descriptor.
 */
#include "platform/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/DurableFiles.h"

namespace platform {

bool NameExists(const wxString& path) {
  struct stat info;
  return ::lstat(path.utf8_str(), &info) == 0;
}

bool RemoveName(const wxString& path) { return ::unlink(path.utf8_str()) == 0; }

bool IsFolderNotLink(const wxString& path) {
  struct stat info;
  return ::lstat(path.utf8_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsLink(const wxString& path) {
  struct stat info;
  return ::lstat(path.utf8_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

namespace {

// The absolute name with every link, "." and ".." resolved; false when some
// part of it does not exist.
bool Resolve(const std::string& name, std::string& resolved) {
  // realpath writes up to PATH_MAX bytes, hence the buffer size.
  char buffer[PATH_MAX];
  if (::realpath(name.c_str(), buffer) == nullptr) return false;
  resolved = buffer;
  return true;
}

bool IsBelow(const std::string& root, const std::string& name) {
  // The prefix ends in "/", so root "/data" does not count "/data2/x" as below it, and root "/" is
  // its own prefix. The name must be strictly longer, so the root itself is never below.
  const std::string prefix = root == "/" ? root : root + "/";
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool ResolveName(const wxString& path, wxString& resolved) {
  std::string name;
  if (path.empty() || !Resolve(std::string(path.utf8_str()), name)) return false;
  resolved = wxString::FromUTF8(name.c_str());
  return true;
}

bool ResolvesInside(const wxString& folder, const wxString& path) {
  std::string root;
  // Only the folder is resolved whole; the last part of `path` may not exist yet, so its parent is
  // resolved instead and the last part is appended.
  if (folder.empty() || !Resolve(std::string(folder.utf8_str()), root)) return false;
  const std::string name(path.utf8_str());
  const size_t slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  // A name without "/" lies in the current folder, and "/x" has "/" as its parent. For example
  // "logs/run.txt" splits into parent "logs" and last part "run.txt".
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string resolvedParent;
  if (!Resolve(parent, resolvedParent)) return false;
  // Avoids a doubled slash when the parent resolves to "/": parent "/" and last part "x" give
  // "/x", not "//x".
  const std::string resolved = (resolvedParent == "/" ? "" : resolvedParent) + "/" + last;
  if (!IsBelow(root, resolved)) return false;
  struct stat info;
  // A name that does not exist yet, or is not a link, is judged by its place alone. A link must
  // also have a target that resolves, and that target must lie below the root.
  if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  std::string target;
  return Resolve(resolved, target) && IsBelow(root, target);
}

bool IdentifyRegularFile(const wxString& path, FileIdentity& identity) {
  struct stat info;
  // Size and modification time go into the identity, so a rewrite in place yields a different
  // identity even with the same inode.
  if (::stat(path.utf8_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  identity = {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
              static_cast<unsigned long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
              static_cast<long long>(info.st_mtim.tv_nsec)};
  return true;
}

}  // namespace platform

namespace platform {
namespace {

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
          static_cast<unsigned long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
          static_cast<long long>(info.st_mtim.tv_nsec)};
}

// A name of an entry of the folder itself: anything else could lead out.
bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

OpenedFile::OpenedFile(int fd, const FileIdentity& identity, unsigned permissions)
    : fd_(fd), identity_(identity), permissions_(permissions) {}

OpenedFile::~OpenedFile() { ::close(fd_); }

long OpenedFile::Read(void* data, size_t size) {
  for (;;) {
    const ssize_t count = ::read(fd_, data, size);
    // A read interrupted by a signal is retried; any other error returns -1 with errno kept.
    if (count >= 0) return static_cast<long>(count);
    if (errno != EINTR) return -1;
  }
}

FolderFileWriter::FolderFileWriter(int folderFd, int fd, const wxString& temporaryName, const wxString& finalName)
    : folderFd_(folderFd), fd_(fd), temporaryName_(temporaryName), finalName_(finalName) {}

FolderFileWriter::~FolderFileWriter() {
  // Commit sets fd_ to -1 when it takes the descriptor, so the descriptor is closed only once.
  if (fd_ >= 0) ::close(fd_);
  // Until Commit has renamed it, the file still sits under its temporary name and is removed here.
  // committed_ stops this once that name is gone.
  if (!committed_) ::unlinkat(folderFd_, temporaryName_.utf8_str(), 0);
}

bool FolderFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  // write may take fewer bytes than asked, so the loop advances past what was written until all
  // bytes are out; an interrupted write is retried.
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool FolderFileWriter::Commit(unsigned permissions) {
  if (fd_ < 0) return false;
  // Mode and data are flushed before the rename, so the file that reaches the final name already
  // has them on disk.
  if (::fchmod(fd_, permissions & 0777) != 0 || ::fsync(fd_) != 0) return false;
  const int fd = fd_;
  // Cleared before close, so even a failed close leaves nothing for the destructor to close again.
  // The temporary file is still unlinked then, because committed_ stays false.
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (::renameat(folderFd_, temporaryName_.utf8_str(), folderFd_, finalName_.utf8_str()) != 0) return false;
  // Set right after the rename, before the folder sync, because the temporary name no longer
  // exists. A failed sync then returns false while the new file stays in place.
  committed_ = true;
  return SyncOpenedFolder(folderFd_);
}

std::unique_ptr<OpenedFolder> OpenedFolder::Open(const wxString& root, const wxString& relative) {
  int fd = ::open(root.utf8_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  const std::string parts(relative.utf8_str());
  size_t start = 0;
  // Splits `relative` on "/": "a/b" opens "a" and then "b". An empty `relative` skips the loop and
  // keeps the root, and "a//b" or a trailing "/" yields an empty part, which fails.
  while (!parts.empty() && start <= parts.size()) {
    const size_t slash = parts.find('/', start);
    const std::string part = parts.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!IsEntryName(part)) {
      ::close(fd);
      errno = EINVAL;
      return nullptr;
    }
    // With O_NOFOLLOW, a link at this part fails instead of leading elsewhere. Each step opens
    // relative to the previous folder's descriptor, which is then closed.
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved before close, whose own errno would hide why openat failed.
    const int error = errno;
    ::close(fd);
    if (next < 0) {
      errno = error;
      return nullptr;
    }
    fd = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return std::unique_ptr<OpenedFolder>(new OpenedFolder(fd));
}

OpenedFolder::~OpenedFolder() { ::close(fd_); }

bool OpenedFolder::Has(const wxString& name) const {
  struct stat info;
  const std::string entry(name.utf8_str());
  if (!IsEntryName(entry)) return false;
  return ::fstatat(fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::unique_ptr<OpenedFile> OpenedFolder::OpenRegularFile(const wxString& name) const {
  const std::string entry(name.utf8_str());
  if (!IsEntryName(entry)) {
    errno = EINVAL;
    return nullptr;
  }
  // Not blocking on a pipe someone put there: only a regular file is read.
  const int fd = ::openat(fd_, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  // The type comes from the opened descriptor, not from the name, so what is checked is what will
  // be read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking reads are restored once the file is known to be regular.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<OpenedFile>(new OpenedFile(fd, IdentityOf(info), info.st_mode & 0777));
}

bool OpenedFolder::Holds(const wxString& name, const FileIdentity& identity) const {
  const std::string entry(name.utf8_str());
  struct stat info;
  if (!IsEntryName(entry) || ::fstatat(fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // Only device and inode are compared, so the same file still counts after its content or times
  // change.
  return static_cast<unsigned long long>(info.st_dev) == identity.device &&
         static_cast<unsigned long long>(info.st_ino) == identity.inode;
}

bool OpenedFolder::Rename(const wxString& from, const wxString& to) const {
  const std::string source(from.utf8_str());
  const std::string target(to.utf8_str());
  if (!IsEntryName(source) || !IsEntryName(target)) {
    errno = EINVAL;
    return false;
  }
  return ::renameat(fd_, source.c_str(), fd_, target.c_str()) == 0 && SyncOpenedFolder(fd_);
}

bool OpenedFolder::Remove(const wxString& name) const {
  const std::string entry(name.utf8_str());
  if (!IsEntryName(entry)) {
    errno = EINVAL;
    return false;
  }
  return ::unlinkat(fd_, entry.c_str(), 0) == 0 && SyncOpenedFolder(fd_);
}

std::unique_ptr<FolderFileWriter> OpenedFolder::CreateFile(const wxString& name) const {
  if (!IsEntryName(std::string(name.utf8_str()))) {
    errno = EINVAL;
    return nullptr;
  }
  // Shared by every folder and thread, so names made at the same time in one process differ in
  // their counter.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const wxString temporary = AtomicFile::TemporaryName(name, static_cast<long>(::getpid()), counter.fetch_add(1));
    // O_EXCL fails with EEXIST when the name is taken, which moves on to the next counter; any
    // other error stops at once. Mode 0600 keeps the file to its owner until Commit.
    const int fd = ::openat(fd_, temporary.utf8_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return std::unique_ptr<FolderFileWriter>(new FolderFileWriter(fd_, fd, temporary, name));
    if (errno != EEXIST) return nullptr;
  }
  // After 100 taken names it gives up, with errno left at EEXIST.
  return nullptr;
}

int OpenedFolder::RemoveLeftovers(const wxString& name) const {
  // A second descriptor for the same folder is needed because fdopendir takes ownership of the one
  // it is given and closedir closes it, while fd_ must stay open.
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    // An empty `name` removes nothing, since every entry is skipped.
    if (name.empty() || !AtomicFile::IsTemporaryNameOf(wxString::FromUTF8(entryName), name)) continue;
    struct stat info;
    // Only regular files go: a link or folder that merely looks like a temporary name is left
    // alone.
    if (::fstatat(fd_, entryName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlinkat(fd_, entryName.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  // The folder is flushed once, after all removals and only when something went; the flush's
  // result does not change the count.
  if (removed > 0) SyncOpenedFolder(fd_);
  return removed;
}

}  // namespace platform
