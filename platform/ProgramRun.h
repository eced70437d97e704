#pragma once

#include <wx/string.h>

namespace platform {

// Starts `program` (an absolute path) without arguments, from an argument
// vector so that blanks never split it and no shell sees it, in a process
// group of its own, and waits for its end while the event loop keeps running
// and the program's windows are disabled. Main thread only. Returns its exit
// code, or -1 when it could not be started or a signal ended it.
//
// It is one of the run's processes, as a workload script is: its group goes
// into the workload-groups record (WorkloadGroups), so that a start after a
// kill ends what was left of it, and what it leaves running in its group
// when it ends is ended as EndWaitedProgram ends it.
long RunProgramAndWait(const wxString& program);

// Ends the program that RunProgramAndWait waits for, with what it started
// in its group, so that the wait returns: asks them to end (SIGTERM) and
// kills what is still there after a short grace (SIGKILL). Blocks for the
// grace at most. Nothing when none is waited for. Main thread only.
void EndWaitedProgram();

}  // namespace platform
