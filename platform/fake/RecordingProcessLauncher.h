#pragma once

#include <map>
#include <memory>
#include <vector>

#include <wx/weakref.h>

#include "platform/IProcessLauncher.h"

namespace platform {

// Starts nothing: hands out pids from 1000 on, records every call, and lets
// the test decide when and how each "program" ends. Ends reach their owner
// the way the real launcher delivers them: queued, handled by the event
// loop, dropped after Detach or once the owner is gone. It keeps the real
// launcher's refusals, so a caller that would signal pid -1 or a pid it was
// never given is caught here too.
class RecordingProcessLauncher : public IProcessLauncher {
 public:
  RecordingProcessLauncher();
  ~RecordingProcessLauncher() override;

  LaunchResult Launch(const ProcessCommand& command, wxEvtHandler* owner, int eventId) override;
  void Detach(long pid) override;
  bool Exists(long pid) override;
  bool Kill(long pid) override;

  // Ends `pid` with `exitCode`: it no longer exists, and its end is queued
  // for its owner. False when `pid` was not running.
  bool End(long pid, int exitCode);

  // Makes the launch with this number (1 for the first) fail with `failure`.
  void FailLaunch(int launchNumber, LaunchFailure failure = LaunchFailure::NotFound);

  std::vector<ProcessCommand> launched;  // every started command, in order
  std::vector<long> pids;                // their pids
  std::vector<long> detached;
  std::vector<long> killed;   // pids whose group a kill reached
  std::vector<long> refused;  // pids a kill was refused for

 private:
  struct Running {
    wxWeakRef<wxEvtHandler> owner;
    int eventId = 0;
    bool alive = true;
  };
  class Relay;

  void Deliver(long pid, int exitCode);

  std::unique_ptr<Relay> relay_;
  std::map<long, Running> running_;
  std::map<int, LaunchFailure> failures_;
  int launchCount_ = 0;
  long nextPid_ = 1000;
};

}  // namespace platform
