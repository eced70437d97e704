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
  // Set in each workload script's environment: a script that was started
  // but whose group the program died before recording is still known as
  // one, while other programs the run started (a result browser) are not.
  static constexpr const char* kScriptVariable = "VANTORA_WORKLOAD_SCRIPT";

  // Starts the record in `file` afresh for this process, with a new tag
  // that it puts into this process's environment. Call EndLeftovers first.
  static void Begin(const wxString& file);
  // Notes the process group `pgid` in the record begun by Begin; nothing
  // when this process began none.
  static void Record(long pgid);

  // The leftover processes of `file`'s record: those that carry its tag and
  // are in a recorded group or carry the script variable. Ends them with
  // SIGKILL; returns how many.
  static int EndLeftovers(const wxString& file);
};

}  // namespace platform
