#pragma once

#include <wx/string.h>

// Copies `source` over `target` whole or not at all (through AtomicFile): a
// full disk or a crash leaves the old target, or none, never a truncated
// copy. False, without a log line, when the source cannot be read whole or
// the copy cannot be written.
bool CopyFileWhole(const wxString& source, const wxString& target);
