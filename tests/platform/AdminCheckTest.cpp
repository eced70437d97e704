/*
 * Checks the administrator decision made by IsAdminFrom, which takes a uid, a callable that yields
 * the process's group ids, and a lookup from group name to gid. A uid of 0 is enough on its own.
 * Any other uid is an administrator only when one of its groups equals a gid that the lookup gives
 * for one of the administrator group names. When either callable throws a SystemError, that error
 * reaches the caller with its code.
 */
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include "platform/AdminCheck.h"

namespace {

using platform::GroupIdLookup;
using platform::IsAdminFrom;
using platform::IsUserAdmin;
using platform::SystemError;

// The fake group database maps four names to gids. Any other name makes LookupInDatabase return
// nullopt.
const std::map<wxString, gid_t> kGroupDatabase = {{"sudo", 27}, {"wheel", 10}, {"admin", 110}, {"users", 100}};

std::optional<gid_t> LookupInDatabase(const wxString& name) {
  auto it = kGroupDatabase.find(name);
  if (it == kGroupDatabase.end()) return std::nullopt;
  return it->second;
}

// This stands for a system that has none of the group names. The gids 27, 10 and 110 then match
// nothing, as the case that uses it expects.
std::optional<gid_t> NoGroupsKnown(const wxString&) { return std::nullopt; }

struct AdminCase {
  const char* name;
  uid_t uid;
  std::vector<gid_t> groups;
  GroupIdLookup lookup;
  bool expected;
};

TEST(AdminCheckTest, DecidesFromUidAndGroups) {
  const AdminCase cases[] = {
      {"root without groups", 0, {}, LookupInDatabase, true},
      {"sudo member", 1000, {100, 27}, LookupInDatabase, true},
      {"wheel member", 1000, {10}, LookupInDatabase, true},
      {"admin member", 1000, {110}, LookupInDatabase, true},
      {"plain user", 1000, {100, 1000}, LookupInDatabase, false},
      {"no administrator groups on this system", 1000, {27, 10, 110}, NoGroupsKnown, false},
      {"no groups at all", 1000, {}, LookupInDatabase, false},
  };
  for (const AdminCase& c : cases) {
    // The group list comes from a lambda rather than a plain vector. This matches how IsAdminFrom
    // reads groups lazily, and it lets the other test hand in a callable that throws.
    EXPECT_EQ(IsAdminFrom(c.uid, [&] { return c.groups; }, c.lookup), c.expected) << c.name;
  }
}

TEST(AdminCheckTest, FailingSystemCallsThrowTheirCode) {
  auto failingGroups = []() -> std::vector<gid_t> { throw SystemError{22}; };
  auto failingLookup = [](const wxString&) -> std::optional<gid_t> { throw SystemError{5}; };
  try {
    IsAdminFrom(1000, failingGroups, LookupInDatabase);
    ADD_FAILURE() << "unreadable groups were not reported";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.code, 22u);
  }
  try {
    IsAdminFrom(1000, [] { return std::vector<gid_t>{100}; }, failingLookup);
    ADD_FAILURE() << "an unreadable group database was not reported";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.code, 5u);
  }
  // Both callables throw, yet the result is true. So uid 0 is decided before the groups or the
  // lookup are ever asked for.
  EXPECT_TRUE(IsAdminFrom(0, failingGroups, failingLookup)) << "root needs no group look-up";
}

TEST(AdminCheckTest, RootProcessIsAdmin) {
  if (geteuid() != 0) GTEST_SKIP() << "only meaningful when run as root";
  EXPECT_TRUE(IsUserAdmin());
}

}  // namespace
