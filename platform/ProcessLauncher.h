#pragma once

#include <map>
#include <memory>

#include <wx/event.h>
#include <wx/weakref.h>

#include "platform/IProcessLauncher.h"

namespace platform {

// The real process launcher. Programs start by posix_spawn, so the cost of a
// start does not grow with our own memory; ends arrive through the event
// loop, which must run for them to be handed out. It starts only what its
// callers name and signals only what it started, so tests may use it.
class ProcessLauncher : public IProcessLauncher {
 public:
  ProcessLauncher();
  ~ProcessLauncher() override;

  LaunchResult Launch(const ProcessCommand& command, wxEvtHandler* owner, int eventId) override;
  void Detach(long pid) override;
  bool Exists(long pid) override;
  bool Kill(long pid) override;

  // Receives the ends that the child watcher reports and hands them on from
  // the event loop. Public only for the process objects that report to it.
  class EndRelay;

 private:
  struct Running {
    long pid = 0;
    wxWeakRef<wxEvtHandler> owner;
    int eventId = 0;
    bool ended = false;
  };

  void OnEnd(long pid, unsigned long serial);
  // Collects the exit status of the ended `pid` as the exit code owners see.
  static int Reap(long pid);
  // The newest process started here under `pid` whose end was not yet
  // handed out, or null.
  Running* FindRunning(long pid);
  static bool IsForbiddenPid(long pid);

  std::unique_ptr<EndRelay> relay_;
  // Keyed by a serial number of our own rather than the pid: a pid may come
  // back for a new process while the end of its former holder still waits
  // in the queue.
  std::map<unsigned long, Running> running_;
  unsigned long nextSerial_ = 1;
};

}  // namespace platform
