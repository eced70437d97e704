#pragma once

#include <wx/string.h>

// Role names on the command lines of the build-time tools.
#define KEY_ROLE_NAMES "signing, old-results, passphrase, salt, logger"

// The role that `name` stands for; false for any other name.
bool KeyRoleFromName(const wxString& name, int& role);
