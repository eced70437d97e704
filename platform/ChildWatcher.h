#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <vector>

namespace platform {

// Told when a watched child has ended. Called with the watcher's lock held,
// either from the main thread's event loop or on the watcher's own thread:
// queue the news and return at once.
class IChildEndListener {
 public:
  IChildEndListener() = default;
  virtual ~IChildEndListener() = default;
  IChildEndListener(const IChildEndListener&) = delete;
  IChildEndListener& operator=(const IChildEndListener&) = delete;

  virtual void OnChildEnded(pid_t pid, unsigned long cookie) = 0;
};

// Waits for the ends of the children it is given, without reaping them: an
// ended child keeps its pid (and so its process group id) reserved until its
// listener reaps it, so nothing signals a stranger that took the pid over.
// Children whose listener has gone are reaped here. Only pids are waited for,
// never "any child", so other code that waits for children of its own is
// left alone.
//
// Once the application object exists, a child watched from the main thread
// is waited for by the main thread's event loop itself, which sleeps on the
// set of children's descriptors with everything else it waits for: an end
// wakes that thread once and nothing else. Elsewhere (no application object,
// another thread) one thread of the watcher's own waits on a second set.
// Adding a child to either set wakes nobody.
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
  class LoopSource;

  struct Watched {
    int pidfd = -1;  // -1: a thread of its own waits for this child
    IChildEndListener* listener = nullptr;
    unsigned long cookie = 0;
  };

  ChildWatcher();
  // With the lock held: the set the new child's descriptor joins, or -1.
  int SetForNewChildLocked();
  bool AttachToLoopLocked();
  void RunThread();
  // Hands on the ends that `set` reports, waiting up to `timeoutMs` for the
  // first (-1: as long as it takes).
  void CollectEnded(int set, int timeoutMs);
  void WaitOnOwnThread(pid_t pid);
  // With the lock held: hands the end of `pid` on, or reaps an orphan.
  void EndedLocked(pid_t pid);

  std::mutex mutex_;
  std::map<pid_t, Watched> watched_;
  int loopSet_ = -1;    // waited on by the main thread's event loop
  int threadSet_ = -1;  // waited on by our own thread
  bool loopTried_ = false;
  bool threadStarted_ = false;
};

}  // namespace platform
