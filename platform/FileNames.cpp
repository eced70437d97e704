#include "platform/FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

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

namespace {

// The absolute name with every link, "." and ".." resolved; false when some
// part of it does not exist.
bool Resolve(const std::string& name, std::string& resolved) {
  char buffer[PATH_MAX];
  if (::realpath(name.c_str(), buffer) == nullptr) return false;
  resolved = buffer;
  return true;
}

bool IsBelow(const std::string& root, const std::string& name) {
  const std::string prefix = root == "/" ? root : root + "/";
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool ResolvesInside(const wxString& folder, const wxString& path) {
  std::string root;
  if (folder.empty() || !Resolve(std::string(folder.utf8_str()), root)) return false;
  const std::string name(path.utf8_str());
  const size_t slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string resolvedParent;
  if (!Resolve(parent, resolvedParent)) return false;
  const std::string resolved = (resolvedParent == "/" ? "" : resolvedParent) + "/" + last;
  if (!IsBelow(root, resolved)) return false;
  struct stat info;
  if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  std::string target;
  return Resolve(resolved, target) && IsBelow(root, target);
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
