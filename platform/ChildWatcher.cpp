#include "platform/ChildWatcher.h"

#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/thread.h>

namespace platform {

namespace {

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none (before 5.3).
int OpenPidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

// What a set reports for a child: its pid and descriptor, so that a report
// is never taken for a later child under the same pid or descriptor.
uint64_t Tag(pid_t pid, int pidfd) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(pid)) << 32) | static_cast<uint32_t>(pidfd);
}

}  // namespace

// Lets the event loop wake us when a child of the loop's set has ended. The
// ended children leave the set in the same call, so the set is not ready any
// more when the loop looks again: a loop pumped by hand ("while pending,
// dispatch") is never kept spinning by an end it has already seen.
class ChildWatcher::LoopSource : public wxEventLoopSourceHandler {
 public:
  explicit LoopSource(ChildWatcher& watcher) : watcher_(watcher) {}

  void OnReadWaiting() override { watcher_.CollectEnded(watcher_.loopSet_, 0); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  ChildWatcher& watcher_;
};

ChildWatcher& ChildWatcher::Get() {
  // Never destroyed: its thread may still wait while the process ends, and
  // the event loop keeps its source until then.
  static ChildWatcher* const watcher = new ChildWatcher;
  return *watcher;
}

ChildWatcher::ChildWatcher() : threadSet_(epoll_create1(EPOLL_CLOEXEC)) {}

void ChildWatcher::Watch(pid_t pid, IChildEndListener* listener, unsigned long cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  Watched& watched = watched_[pid];
  // The same child given twice: its former descriptor would stay ready in
  // its set with nobody to take it out.
  if (watched.pidfd >= 0) close(watched.pidfd);
  watched.listener = listener;
  watched.cookie = cookie;
  const int set = SetForNewChildLocked();
  watched.pidfd = set >= 0 ? OpenPidDescriptor(pid) : -1;
  if (watched.pidfd >= 0) {
    epoll_event event{};
    // Reported once only: a child spawned meanwhile by another thread may
    // hold a copy of the descriptor until it executes, which would keep it
    // in the set, ready, after we closed ours.
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = Tag(pid, watched.pidfd);
    if (epoll_ctl(set, EPOLL_CTL_ADD, watched.pidfd, &event) == 0) return;
    close(watched.pidfd);
    watched.pidfd = -1;
  }
  WaitOnOwnThread(pid);
}

int ChildWatcher::SetForNewChildLocked() {
  // Only the main thread's children: another thread's wait for an end must
  // not hang on the main thread running its loop.
  if (wxThread::IsMain() && (loopSet_ >= 0 || AttachToLoopLocked())) return loopSet_;
  if (threadSet_ >= 0 && !threadStarted_) {
    threadStarted_ = true;
    std::thread(&ChildWatcher::RunThread, this).detach();
  }
  return threadSet_;
}

bool ChildWatcher::AttachToLoopLocked() {
  // Only an application object runs a loop that would ever look at it.
  if (loopTried_ || wxAppConsole::GetTraitsIfExists() == nullptr) return false;
  loopTried_ = true;
  const int set = epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) return false;
  // Never removed: the loop keeps it for as long as the process lives. The
  // source the loop returns is kept too: it is ours to hold, and one held
  // nowhere would count as leaked.
  static LoopSource* const handler = new LoopSource(*this);
  static wxEventLoopSource* source = nullptr;
  source = wxEventLoopBase::AddSourceForFD(set, handler, wxEVENT_SOURCE_INPUT);
  if (source == nullptr) {
    close(set);
    return false;
  }
  loopSet_ = set;
  return true;
}

void ChildWatcher::Forget(IChildEndListener* listener, const std::vector<pid_t>& pids) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : watched_)
    if (entry.second.listener == listener) entry.second.listener = nullptr;
  for (pid_t pid : pids) {
    if (watched_.count(pid) != 0) continue;
    int status = 0;
    waitpid(pid, &status, WNOHANG);
  }
}

void ChildWatcher::WaitOnOwnThread(pid_t pid) {
  std::thread([this, pid] {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    EndedLocked(pid);
  }).detach();
}

void ChildWatcher::EndedLocked(pid_t pid) {
  auto found = watched_.find(pid);
  if (found == watched_.end()) return;
  const Watched watched = found->second;
  watched_.erase(found);
  // Closing the descriptor takes it out of its set.
  if (watched.pidfd >= 0) close(watched.pidfd);
  if (watched.listener != nullptr) {
    watched.listener->OnChildEnded(pid, watched.cookie);
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void ChildWatcher::CollectEnded(int set, int timeoutMs) {
  epoll_event events[32];
  for (;;) {
    const int count = epoll_wait(set, events, 32, timeoutMs);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    {
      // Only the one waiter of a set closes the descriptors in it, so none
      // reported here was reused in between.
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < count; ++i) {
        const pid_t pid = static_cast<pid_t>(events[i].data.u64 >> 32);
        const int pidfd = static_cast<int>(static_cast<uint32_t>(events[i].data.u64));
        auto found = watched_.find(pid);
        if (found != watched_.end() && found->second.pidfd == pidfd) EndedLocked(pid);
      }
    }
    if (count < 32) return;
    timeoutMs = 0;
  }
}

void ChildWatcher::RunThread() {
  for (;;) CollectEnded(threadSet_, -1);
}

}  // namespace platform
