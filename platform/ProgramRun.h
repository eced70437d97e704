#pragma once

#include <wx/string.h>

namespace platform {

// Starts `program` (an absolute path) without arguments, from an argument
// vector so that blanks never split it and no shell sees it, in a process
// group of its own, and waits for its end while the event loop keeps running
// and the program's windows are disabled. Main thread only. Returns its exit
// code, or -1 when it could not be started or a signal ended it.
long RunProgramAndWait(const wxString& program);

// Asks the program that RunProgramAndWait waits for, and what it started,
// to end (SIGTERM to its group), so that the wait returns: for a program
// that must end itself. Nothing when none is waited for. Main thread only.
void EndWaitedProgram();

}  // namespace platform
