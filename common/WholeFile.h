#pragma once

#include <cstddef>

#include <wx/string.h>

// Replaces the file at `path` by `size` bytes: they go to a new file in the
// same folder, are flushed to disk, and that file is then renamed over the
// old one, so a crash or a reboot leaves either the old file or the new one,
// never half of one. A replaced file keeps its permissions. On failure
// `error` says what went wrong and the old file is untouched.
bool WriteWholeFile(const wxString& path, const void* data, size_t size, wxString& error);
