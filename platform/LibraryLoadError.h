#pragma once

#include <wx/string.h>

namespace platform {

// Why the calling thread's last attempt to load a shared library or find
// one of its symbols failed, in the loader's own words ("...: cannot open
// shared object file: No such file or directory"). Reading it clears it;
// empty when nothing failed since the last reading. Take it right after the
// failing load: a later load on the same thread replaces it.
wxString TakeLibraryLoadError();

}  // namespace platform
