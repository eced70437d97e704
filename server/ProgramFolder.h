#pragma once

#include <wx/string.h>

// The folder of a program started as `argument` (its first command-line
// argument): the argument's own folder when it is absolute; else, when
// `currentFolder` holds it, that; else the first folder of `searchPath`
// (":"-separated, as PATH) that holds it. "" when none does.
wxString FindProgramFolder(const wxString& argument, const wxString& currentFolder, const wxString& searchPath);
