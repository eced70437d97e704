#pragma once

#include <wx/string.h>

namespace platform {

// Starts `program` (an absolute path) without arguments, from an argument
// vector so that blanks never split it and no shell sees it, and waits for
// its end while the event loop keeps running. Main thread only. Returns its
// exit code, or -1 when it could not be started.
long RunProgramAndWait(const wxString& program);

}  // namespace platform
