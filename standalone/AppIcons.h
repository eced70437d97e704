#pragma once

#include <wx/icon.h>
#include <wx/string.h>

namespace app {

// The program's icons by their resource names, "TOVIX_ICON" (idle) and
// "TOVIX_RUN_ICON" (running). This platform has no icon resources, so they
// are drawn; an unknown name gives an invalid icon.
wxIcon LoadAppIcon(const wxString& name);

// The PNG and JPEG handlers the program's images need, each added once.
void InstallImageHandlers();

}  // namespace app
