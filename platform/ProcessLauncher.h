#pragma once

#include <signal.h>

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
  // The signals a child has set to its default by one call each: all but
  // those this program ignored when the launcher was made, which pass on
  // ignored as they always have (a program started under nohup hands its
  // scripts an ignored SIGHUP). Left to itself, the child would first ask
  // every signal's disposition and then set it: twice the calls, made while
  // this process waits for the child to execute. A signal handled or set to
  // its default since is still set to its default; only one that this
  // program starts to ignore later reaches children at its default.
  sigset_t signalsToDefault_{};
};

}  // namespace platform
