/*
 * Wraps unlink, mkdir and recursive removal so that each change is followed by an fsync of the
 * folder that holds the changed entry. ParentOf picks that folder, and SyncFolder opens it and
 * passes its descriptor to SyncOpenedFolder.
 */
#include "platform/DurableFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>

namespace platform {
namespace {

wxString ErrnoText(int error) { return wxString::FromUTF8(std::strerror(error)); }

// Trailing slashes are trimmed first, so "logs/run/" yields "logs" rather than "logs/run", while a
// lone "/" is kept. A bare name such as "file" has no folder part and maps to ".".
wxString ParentOf(const wxString& path) {
  wxString trimmed = path;
  while (trimmed.length() > 1 && trimmed.EndsWith("/")) trimmed.RemoveLast();
  wxString folder = wxFileName(trimmed).GetPath();
  return folder.empty() ? wxString(".") : folder;
}

}  // namespace

bool SyncOpenedFolder(int fd) {
  // A signal interrupting fsync (EINTR) makes it try again; any other error ends the loop with
  // errno still set for the caller.
  while (::fsync(fd) != 0) {
    if (errno == EINVAL) return true;
    if (errno != EINTR) return false;
  }
  return true;
}

bool SyncFolder(const wxString& folder, const char* caller) {
  const int fd = ::open(folder.utf8_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    wxLogWarning("%s: cannot open folder %s to sync it: %s", caller, folder, ErrnoText(errno));
    return false;
  }
  const bool synced = SyncOpenedFolder(fd);
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (synced) return true;
  wxLogWarning("%s: cannot sync folder %s: %s", caller, folder, ErrnoText(error));
  return false;
}

bool SyncFolderOf(const wxString& path, const char* caller) { return SyncFolder(ParentOf(path), caller); }

bool RemoveFileDurably(const wxString& path, const char* caller) {
  if (::unlink(path.utf8_str()) != 0) {
    // A file that is already gone is the wanted outcome, and nothing changed in the folder, so
    // there is nothing to sync.
    if (errno == ENOENT) return true;
    wxLogWarning("%s: cannot remove %s: %s", caller, path, ErrnoText(errno));
    return false;
  }
  return SyncFolderOf(path, caller);
}

bool MakeFolderDurably(const wxString& path, const char* caller) {
  if (::mkdir(path.utf8_str(), 0777) != 0) {
    // Kept before stat can overwrite errno. EEXIST passes only when what is already there is a
    // folder.
    const int error = errno;
    struct stat info;
    if (error != EEXIST || ::stat(path.utf8_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      wxLogWarning("%s: cannot make folder %s: %s", caller, path, ErrnoText(error));
      return false;
    }
  }
  // An existing folder may have been made just before a power loss too.
  return SyncFolderOf(path, caller);
}

bool RemoveFolderTree(const wxString& path, const char* caller) {
  const std::filesystem::path folder(std::string(path.utf8_str()));
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder, error);
  // Checked before the error, so a path that does not exist counts as removed rather than as a
  // failure.
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (error) {
    wxLogWarning("%s: cannot look at %s: %s", caller, path, wxString::FromUTF8(error.message()));
    return false;
  }
  // remove_all takes a link itself away, never what it points to.
  std::filesystem::remove_all(folder, error);
  if (error) {
    wxLogWarning("%s: cannot remove %s: %s", caller, path, wxString::FromUTF8(error.message()));
    return false;
  }
  return SyncFolderOf(path, caller);
}

}  // namespace platform
