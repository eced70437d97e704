#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <vector>

namespace platform {

// Told when a watched child has ended. Called on the watcher's own thread
// with the watcher's lock held: queue the news and return at once.
class IChildEndListener {
 public:
  IChildEndListener() = default;
  virtual ~IChildEndListener() = default;
  IChildEndListener(const IChildEndListener&) = delete;
  IChildEndListener& operator=(const IChildEndListener&) = delete;

  virtual void OnChildEnded(pid_t pid, unsigned long cookie) = 0;
};

// One thread for the whole process that waits for the ends of the children
// it is given, without reaping them: an ended child keeps its pid (and so
// its process group id) reserved until its listener reaps it, so nothing
// signals a stranger that took the pid over. Children whose listener has
// gone are reaped here. Only pids are waited for, never "any child", so
// other code that waits for children of its own is left alone.
//
// The watcher lives until the process ends and belongs to this file.
// Safe for concurrent use by multiple threads.
class ChildWatcher {
 public:
  static ChildWatcher& Get();

  ChildWatcher(const ChildWatcher&) = delete;
  ChildWatcher& operator=(const ChildWatcher&) = delete;

  // Starts watching `pid`, a child of this process not yet reaped.
  void Watch(pid_t pid, IChildEndListener* listener, unsigned long cookie);

  // `listener` hears of no more ends: its children still running are reaped
  // here when they end, and those of `pids` whose end it was already told of
  // (and so are waiting to be reaped) are reaped now.
  void Forget(IChildEndListener* listener, const std::vector<pid_t>& pids);

 private:
  struct Watched {
    int pidfd = -1;  // -1: a thread of its own waits for this child
    IChildEndListener* listener = nullptr;
    unsigned long cookie = 0;
  };

  ChildWatcher();
  void Run();
  void WaitOnOwnThread(pid_t pid);
  // With the lock held: hands the end of `pid` on, or reaps an orphan.
  void EndedLocked(pid_t pid);
  void WakeLocked();

  std::mutex mutex_;
  std::map<pid_t, Watched> watched_;
  int wake_ = -1;
  bool threadStarted_ = false;
};

}  // namespace platform
