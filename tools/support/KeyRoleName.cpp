/*
 * Maps a command-line role name to its key role by exact, case-sensitive comparison against a
 * fixed table; `role` is left unchanged when no name matches.
 */
#include "tools/support/KeyRoleName.h"

#include "common/KeyTable.h"

bool KeyRoleFromName(const wxString& name, int& role) {
  struct Entry {
    const char* name;
    int role;
  };
  static const Entry kRoles[] = {
      {"signing", KEY_DOCUMENT_SIGNING}, {"old-results", KEY_OLD_RESULTS}, {"passphrase", KEY_DECRYPT_PASSPHRASE},
      {"salt", KEY_DECRYPT_SALT},        {"logger", KEY_LOGGER},
  };
  for (const Entry& entry : kRoles) {
    if (name == entry.name) {
      role = entry.role;
      return true;
    }
  }
  return false;
}
