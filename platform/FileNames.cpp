#include "platform/FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

bool NameExists(const wxString& path) {
  struct stat info;
  return ::lstat(path.utf8_str(), &info) == 0;
}

bool RenameReplacing(const wxString& from, const wxString& to) {
  return std::rename(from.utf8_str(), to.utf8_str()) == 0;
}

bool CopyPermissions(const wxString& from, const wxString& to) {
  struct stat info;
  if (::stat(from.utf8_str(), &info) != 0) return false;
  return ::chmod(to.utf8_str(), info.st_mode & 0777) == 0;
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

bool IdentifyRegularFile(const wxString& path, FileIdentity& identity) {
  struct stat info;
  if (::stat(path.utf8_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  identity = {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
              static_cast<unsigned long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
              static_cast<long long>(info.st_mtim.tv_nsec)};
  return true;
}

}  // namespace platform
