#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Puts back the encrypted form of every protected file that the signed
// scenarios of the signed plan `planFile` list, for when the harness state
// that should name them cannot be trusted: an F.enc goes back under F only
// when its SHA-1 is the hash its scenario lists. Nothing is done when the
// plan or a scenario fails its signature check. True when every such file
// that had an encrypted form beside it was put back.
bool RestoreProtectedFilesOfPlan(const wxString& planFile);

// Puts every protected file back in its encrypted form, for a start that
// ends or gives up a run: those the harness state `harnessStateFile` lists,
// and, since that state may fail its check, be cut short or be gone while
// files are still plain, every one that the plan `planFile` vouches for as
// above. False when the harness state exists but could not be used (it is
// then left in place: it names what was decrypted); each file it lists that
// could not be put back then adds to `notPutBack` (when given) a text naming
// it and why.
bool PutBackEveryProtectedFile(const wxString& harnessStateFile, const wxString& planFile,
                               wxArrayString* notPutBack = nullptr);
