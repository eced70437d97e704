#pragma once

#include <wx/string.h>

namespace platform {

// The process groups of the workload scripts a program started, kept in a
// file of its own, so that the next start ends whatever the scripts left
// running when the program was killed or crashed. Every process the program
// starts inherits its run tag (an environment variable): a process is ended
// only when it is in a recorded group and carries the tag of the run that
// recorded the group, so no other process is ever signalled. Main thread.
class WorkloadGroups {
 public:
  static constexpr const char* kTagVariable = "VANTORA_RUN_TAG";

  // Starts the record in `file` afresh for this process, with a new tag
  // that it puts into this process's environment. Call EndLeftovers first.
  static void Begin(const wxString& file);
  // Notes the process group `pgid` in the record begun by Begin; nothing
  // when this process began none.
  static void Record(long pgid);

  // The leftover processes of `file`'s record: those in a recorded group
  // that carry its tag. Ends them with SIGKILL; returns how many.
  static int EndLeftovers(const wxString& file);
};

}  // namespace platform
