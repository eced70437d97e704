#pragma once

#include <chrono>

#include <wx/string.h>

namespace platform {

// The process groups of the workload scripts a program started (and of the
// automation program it waits for), kept in a file of its own, so that the
// next start ends whatever they left running when the program was killed or
// crashed, and the program itself whatever a run left when it ends. Every process the program
// starts inherits its run tag (an environment variable): a process is ended
// only when it is in a recorded group and carries the tag of the run that
// recorded the group, so no other process is ever signalled. Main thread.
class WorkloadGroups {
 public:
  static constexpr const char* kTagVariable = "VANTORA_RUN_TAG";
  // Set in each workload script's environment (and the automation
  // program's): a script that was started but whose group the program died
  // before recording, or what it started in a session of its own, is still
  // known as one, while other programs the run started (a result browser)
  // are not.
  static constexpr const char* kScriptVariable = "VANTORA_WORKLOAD_SCRIPT";

  // Starts the record in `file` afresh for this process, with a new tag
  // that it puts into this process's environment. Call EndLeftovers first.
  static void Begin(const wxString& file);
  // Notes the process group `pgid` in the record begun by Begin; nothing
  // when this process began none.
  static void Record(long pgid);

  // Ends with SIGKILL every process of the record this process began: those
  // that carry its tag and are in a group it recorded or were started as
  // workload scripts, so also what a script started in a session of its own.
  // For the moments when nothing the run started may go on (a section's
  // end, a halted request, the end of a run): no script of the run is
  // running then. Nothing when this process began no record. Returns how
  // many were ended.
  static int EndOwn();

  // Asks the live processes of group `pgid` that carry this process's tag
  // (when it began no record: all of the group's) to end (SIGTERM), gives
  // them `grace` to go, then ends what is left with SIGKILL and waits a
  // moment for that. Blocks for that long at most. Returns how many had to
  // be killed. For a program of the run that is waited for and may ignore
  // the request; our own pid and group are never signalled.
  static int EndGroup(long pgid, std::chrono::milliseconds grace);

  // The leftover processes of `file`'s record: those that carry its tag and
  // are in a recorded group or carry the script variable. Ends them with
  // SIGKILL; returns how many.
  static int EndLeftovers(const wxString& file);
};

}  // namespace platform
