/*
 * Launch records each command and keeps a Running entry per pid. End marks a pid dead and, through
 * Relay, queues Deliver on the event loop. Deliver sends a wxProcessEvent to the owner if it is
 * still set and alive, then drops the entry.
 */
#include "platform/fake/RecordingProcessLauncher.h"

#include <signal.h>
#include <unistd.h>

#include <wx/process.h>

namespace platform {

// A wxEvtHandler of its own gives CallAfter a handler, so ends are handled on a later turn of the
// event loop, as real process ends are.
class RecordingProcessLauncher::Relay : public wxEvtHandler {
 public:
  explicit Relay(RecordingProcessLauncher& launcher) : launcher_(launcher) {}

  void Queue(long pid, int exitCode) {
    CallAfter([this, pid, exitCode] { launcher_.Deliver(pid, exitCode); });
  }

 private:
  RecordingProcessLauncher& launcher_;
};

RecordingProcessLauncher::RecordingProcessLauncher() : relay_(std::make_unique<Relay>(*this)) {}

RecordingProcessLauncher::~RecordingProcessLauncher() = default;

LaunchResult RecordingProcessLauncher::Launch(const ProcessCommand& command, wxEvtHandler* owner, int eventId) {
  LaunchResult result;
  // Every launch uses up a number, even a failed one; a failure gets no pid. After FailLaunch(2),
  // launches 1 and 3 get pids 1000 and 1001.
  const auto failure = failures_.find(++launchCount_);
  if (failure != failures_.end()) {
    result.failure = failure->second;
    return result;
  }
  result.pid = nextPid_++;
  launched.push_back(command);
  pids.push_back(result.pid);
  Running& running = running_[result.pid];
  running.owner = owner;
  running.eventId = eventId;
  return result;
}

void RecordingProcessLauncher::Detach(long pid) {
  detached.push_back(pid);
  auto found = running_.find(pid);
  // The entry stays, so Exists and Kill still work; only the end's delivery is dropped.
  if (found != running_.end()) found->second.owner = nullptr;
}

bool RecordingProcessLauncher::Exists(long pid) {
  auto found = running_.find(pid);
  return found != running_.end() && found->second.alive;
}

bool RecordingProcessLauncher::Kill(long pid) {
  // Entries are erased once their end is delivered, so a kill of such a pid is refused as well.
  if (pid <= 1 || pid == static_cast<long>(getpid()) || running_.find(pid) == running_.end()) {
    refused.push_back(pid);
    return false;
  }
  killed.push_back(pid);
  End(pid, -SIGKILL);
  return true;
}

bool RecordingProcessLauncher::End(long pid, int exitCode) {
  auto found = running_.find(pid);
  // A second End before delivery returns false, so each pid's end is queued at most once.
  if (found == running_.end() || !found->second.alive) return false;
  found->second.alive = false;
  relay_->Queue(pid, exitCode);
  return true;
}

void RecordingProcessLauncher::FailLaunch(int launchNumber, LaunchFailure failure) {
  failures_[launchNumber] = failure;
}

void RecordingProcessLauncher::Deliver(long pid, int exitCode) {
  auto found = running_.find(pid);
  if (found == running_.end()) return;
  // The weak reference is empty if the owner was destroyed since the launch, and then no event is
  // sent.
  wxWeakRef<wxEvtHandler> owner = found->second.owner;
  if (owner) {
    wxProcessEvent event(found->second.eventId, static_cast<int>(pid), exitCode);
    owner->SafelyProcessEvent(event);
  }
  // The entry is erased even when no one is told, so later Exists and Kill calls for this pid
  // treat it as unknown.
  running_.erase(pid);
}

}  // namespace platform
