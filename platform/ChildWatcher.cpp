#include "platform/ChildWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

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

}  // namespace

ChildWatcher& ChildWatcher::Get() {
  // Never destroyed: its thread may still wait while the process ends.
  static ChildWatcher* const watcher = new ChildWatcher;
  return *watcher;
}

ChildWatcher::ChildWatcher() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void ChildWatcher::Watch(pid_t pid, IChildEndListener* listener, unsigned long cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  Watched& watched = watched_[pid];
  watched.listener = listener;
  watched.cookie = cookie;
  watched.pidfd = wake_ >= 0 ? OpenPidDescriptor(pid) : -1;
  if (watched.pidfd < 0) {
    WaitOnOwnThread(pid);
    return;
  }
  if (!threadStarted_) {
    threadStarted_ = true;
    std::thread(&ChildWatcher::Run, this).detach();
  }
  WakeLocked();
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
  if (watched.pidfd >= 0) close(watched.pidfd);
  if (watched.listener != nullptr) {
    watched.listener->OnChildEnded(pid, watched.cookie);
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void ChildWatcher::WakeLocked() {
  const uint64_t one = 1;
  // A full counter already means a pending wake-up.
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void ChildWatcher::Run() {
  std::vector<pollfd> descriptors;
  std::vector<pid_t> pids;
  for (;;) {
    descriptors.assign(1, pollfd{wake_, POLLIN, 0});
    pids.assign(1, 0);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& entry : watched_) {
        if (entry.second.pidfd < 0) continue;
        descriptors.push_back(pollfd{entry.second.pidfd, POLLIN, 0});
        pids.push_back(entry.first);
      }
    }
    // Only this thread closes the descriptors polled here, so none of them
    // is reused while it waits.
    if (poll(descriptors.data(), descriptors.size(), -1) < 0) continue;
    if (descriptors[0].revents != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 1; i < descriptors.size(); ++i) {
      if (descriptors[i].revents == 0) continue;
      auto found = watched_.find(pids[i]);
      if (found != watched_.end() && found->second.pidfd == descriptors[i].fd) EndedLocked(pids[i]);
    }
  }
}

}  // namespace platform
