#pragma once

#include <wx/string.h>

// Puts back the encrypted form of every protected file that the signed
// scenarios of the signed plan `planFile` list, for when the harness state
// that should name them cannot be trusted: an F.enc goes back under F only
// when its SHA-1 is the hash its scenario lists. Nothing is done when the
// plan or a scenario fails its signature check. True when every such file
// that had an encrypted form beside it was put back.
bool RestoreProtectedFilesOfPlan(const wxString& planFile);
