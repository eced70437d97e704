#pragma once

#include <cstddef>

#include <wx/string.h>

namespace platform {

// A file that holds disk space for a later write that must not fail on a
// full disk: releasing it frees its blocks at once for whatever is written
// next. Each logs its own failure in the caller's name and returns false.

// Makes `path` a regular file of `bytes` allocated bytes unless it already
// is one of that size. A file that could only be made smaller is removed.
bool ReserveSpace(const wxString& path, size_t bytes, const char* caller);
// Removes the reserve `path`; true when there is none left.
bool ReleaseSpace(const wxString& path, const char* caller);

}  // namespace platform
