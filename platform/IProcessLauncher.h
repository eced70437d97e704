#pragma once

#include <wx/event.h>

#include "platform/ProcessCommand.h"

namespace platform {

enum class LaunchFailure {
  None,
  NotFound,       // the program does not exist
  NotExecutable,  // it exists but is not a file we may execute
  BadText,        // a folder or environment text cannot be passed on unchanged
  StartFailed,    // the system could not start it
};

struct LaunchResult {
  long pid = 0;  // above 0 when the program started
  LaunchFailure failure = LaunchFailure::None;

  bool Started() const { return pid > 0; }
};

// Starts outside programs and tells their owner when they end.
//
// Every program starts as the leader of a process group of its own, so that
// a kill reaches whatever it started in turn. Its end reaches the owner as a
// wxProcessEvent (the given event id, the pid, the exit code) handled on the
// main thread by the event loop, never inside Launch itself: an owner can
// record the pid before the end of even the fastest program arrives. The exit
// code is the program's exit status taken as a signed byte (255 reads -1),
// or minus the signal number when a signal ended it.
//
// Only pids this launcher started, whose end has not yet been handed out, are
// ever signalled; a pid of 1 or less, our own pid and our own process group
// are refused. Main thread only.
class IProcessLauncher {
 public:
  IProcessLauncher() = default;
  virtual ~IProcessLauncher() = default;
  IProcessLauncher(const IProcessLauncher&) = delete;
  IProcessLauncher& operator=(const IProcessLauncher&) = delete;

  // Starts `command`. A program that does not exist or may not be executed
  // is reported here, before anything starts. `owner` is not owned; once it
  // is destroyed, or after Detach, the end of the program is dropped.
  virtual LaunchResult Launch(const ProcessCommand& command, wxEvtHandler* owner, int eventId) = 0;

  // The end of `pid` will no longer reach its owner. The pid stays known, so
  // it can still be killed afterwards.
  virtual void Detach(long pid) = 0;

  // Whether `pid`, started here, is still running.
  virtual bool Exists(long pid) = 0;

  // Sends SIGKILL to the whole process group of `pid`. True when the signal
  // went out or nothing of the group was left; false for a refused pid or a
  // failed signal.
  virtual bool Kill(long pid) = 0;
};

}  // namespace platform
