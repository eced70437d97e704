#pragma once

#include <string>
#include <vector>

namespace platform {

// The names in a folder, "." and ".." left out, sorted so that readers below
// a root give the same order on every machine. Returns false, with errno as
// opening the folder left it, when the folder cannot be opened.
bool ListFolderEntries(const std::string& folder, std::vector<std::string>& names);

}  // namespace platform
