/*
 * Lists a folder's entry names through opendir and readdir, leaving out "." and "..".
 */
#include "platform/FolderEntries.h"

#include <dirent.h>

#include <algorithm>

namespace platform {

bool ListFolderEntries(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* handle = opendir(folder.c_str());
  // `names` is already cleared, so a folder that cannot be opened leaves it empty.
  if (handle == nullptr) return false;
  while (dirent* entry = readdir(handle)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(handle);
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace platform
