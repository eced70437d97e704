#pragma once

#include <map>
#include <memory>
#include <set>

#include <wx/event.h>
#include <wx/weakref.h>

#include "platform/IProcessLauncher.h"

namespace platform {

// The real process launcher, over the toolkit's asynchronous execute. It
// needs a running event loop for ends to arrive. It starts only what its
// callers name and signals only what it started, so tests may use it.
class ProcessLauncher : public IProcessLauncher {
 public:
  ProcessLauncher();
  ~ProcessLauncher() override;

  LaunchResult Launch(const ProcessCommand& command, wxEvtHandler* owner, int eventId) override;
  void Detach(long pid) override;
  bool Exists(long pid) override;
  bool Kill(long pid) override;

  // Receives the ends that the toolkit reports and hands them on from the
  // event loop. Public only for the process objects that report to it.
  class EndRelay;

 private:
  struct Running {
    long pid = 0;
    wxWeakRef<wxEvtHandler> owner;
    int eventId = 0;
    bool ended = false;
  };

  void NoteEnded(long pid, unsigned long serial);
  void OnEnd(long pid, unsigned long serial, int exitCode);
  // The newest process started here under `pid` whose end was not yet
  // handed out, or null.
  Running* FindRunning(long pid);
  static bool IsForbiddenPid(long pid);

  std::unique_ptr<EndRelay> relay_;
  // Keyed by a serial number of our own rather than the pid: a pid may come
  // back for a new process while the end of its former holder still waits
  // in the queue.
  std::map<unsigned long, Running> running_;
  // Serials of processes that ended inside the toolkit's execute call, before
  // Launch could note their pid.
  std::set<unsigned long> endedDuringLaunch_;
  unsigned long nextSerial_ = 1;
};

}  // namespace platform
