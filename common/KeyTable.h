#pragma once

#include <cstddef>

#include <wx/string.h>

// The system's secret keys by role. No key is stored whole: each is picked
// from one table at run time, so a key never appears as one string in the
// program file.
enum KeyRole {
  KEY_DOCUMENT_SIGNING = 0,
  KEY_OLD_RESULTS = 1,
  // Encrypted workload files use the older results key as their passphrase.
  KEY_DECRYPT_PASSPHRASE = KEY_OLD_RESULTS,
  KEY_DECRYPT_SALT = 2,
  KEY_LOGGER = 3,
};

// Characters of every key: lowercase hexadecimal.
constexpr size_t KEY_TEXT_LENGTH = 32;

// The key of `role`; the empty text for a value that names no role. A known
// role always gives its key.
wxString GetKey(int role);

// The same into `out`, which gets KEY_TEXT_LENGTH characters and a NUL.
// False (and `out` left empty) for an unknown role.
bool BuildKey(int role, wchar_t (&out)[KEY_TEXT_LENGTH + 1]);

// Narrow form, for the outside logging library.
bool BuildKeyNarrow(int role, char (&out)[KEY_TEXT_LENGTH + 1]);
