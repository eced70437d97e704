#pragma once

#include <wx/string.h>

// Signing and checking of whole files for build steps. `signedPath` names the
// signed element (empty: the root; "/results/data" for results files); the
// file is read as the programs read it, schema validation included.

// Signs the file in place with the key of `role`.
bool SignFileWithRole(const wxString& fileName, const wxString& signedPath, int role);
// Whether the file's signature was made with the key of `role`.
bool CheckFileWithRole(const wxString& fileName, const wxString& signedPath, int role);
