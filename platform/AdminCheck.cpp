/*
 * Decides administrator rights from the effective uid and group membership. IsUserAdmin hands the
 * real system calls to IsAdminFrom, which takes the group reader and the group lookup as
 * parameters.
 */
#include "platform/AdminCheck.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

const char* const kAdminGroups[] = {"sudo", "wheel", "admin"};

std::vector<gid_t> ReadProcessGroups() {
  const int count = getgroups(0, nullptr);
  if (count < 0) throw SystemError{static_cast<uint32_t>(errno)};
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int read = getgroups(count, groups.data());
  if (read < 0) throw SystemError{static_cast<uint32_t>(errno)};
  // The list may have shrunk between the two calls. The effective group is added because getgroups
  // need not report it.
  groups.resize(static_cast<size_t>(read));
  groups.push_back(getegid());
  return groups;
}

std::optional<gid_t> LookupGroupId(const wxString& name) {
  std::vector<char> storage(1024);
  while (true) {
    group entry{};
    group* found = nullptr;
    const int error = getgrnam_r(name.utf8_str(), &entry, storage.data(), storage.size(), &found);
    // The buffer doubles from 1024 bytes while the entry does not fit. At 1 MiB (1024 doubled ten
    // times) ERANGE is no longer retried and is thrown.
    if (error == ERANGE && storage.size() < (1u << 20)) {
      storage.resize(storage.size() * 2);
      continue;
    }
    // A name that is not in the database is no failure; some C libraries
    // report it as ENOENT.
    if (error == ENOENT || error == ESRCH) return std::nullopt;
    if (error != 0) throw SystemError{static_cast<uint32_t>(error)};
    if (found == nullptr) return std::nullopt;
    return found->gr_gid;
  }
}

}  // namespace

bool IsAdminFrom(uid_t effectiveUid, const GroupListReader& readGroups, const GroupIdLookup& lookupGroup) {
  if (effectiveUid == 0) return true;
  const std::vector<gid_t> groups = readGroups();
  for (const char* name : kAdminGroups) {
    // A group missing on this system is skipped; the first named group the process is in decides.
    const std::optional<gid_t> id = lookupGroup(name);
    if (id && std::find(groups.begin(), groups.end(), *id) != groups.end()) return true;
  }
  return false;
}

bool IsUserAdmin() { return IsAdminFrom(geteuid(), ReadProcessGroups, LookupGroupId); }

}  // namespace platform
