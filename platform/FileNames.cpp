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

}  // namespace platform
