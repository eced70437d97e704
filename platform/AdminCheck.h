#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <wx/string.h>

namespace platform {

// A system call failed; `code` is its errno. Thrown by the administrator
// check, whose callers must catch it.
struct SystemError {
  uint32_t code;
};

// The groups the process belongs to (effective group included).
// Throws SystemError when they cannot be read.
using GroupListReader = std::function<std::vector<gid_t>()>;
// The id of a named group, or nothing when no such group exists.
// Throws SystemError when the group database cannot be read.
using GroupIdLookup = std::function<std::optional<gid_t>(const wxString& name)>;

// Whether the process may administer the machine: it runs as root, or it
// belongs to one of the groups "sudo", "wheel" or "admin", the way an account
// of the administrators' group counts even when it has not raised its rights.
// Throws SystemError when a system call fails.
bool IsUserAdmin();

// The decision itself: groups are only read for a uid other than 0.
bool IsAdminFrom(uid_t effectiveUid, const GroupListReader& readGroups, const GroupIdLookup& lookupGroup);

}  // namespace platform
