#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ChildWatcher.h"

extern char** environ;

namespace {

using platform::ChildWatcher;

// Records each end it hears of, and on which thread, for a test waiting on
// another thread.
class EndCollector : public platform::IChildEndListener {
 public:
  void OnChildEnded(pid_t pid, unsigned long cookie) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ends_[pid];
    cookies_[pid] = cookie;
    threads_[pid] = std::this_thread::get_id();
    changed_.notify_all();
  }

  bool WaitForEnds(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return ends_.size() >= count; });
  }

  std::map<pid_t, int> Ends() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
  }
  unsigned long Cookie(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    return cookies_[pid];
  }
  std::thread::id Thread(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_[pid];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<pid_t, int> ends_;
  std::map<pid_t, unsigned long> cookies_;
  std::map<pid_t, std::thread::id> threads_;
};

pid_t SpawnShell(const char* script) {
  const char* argv[] = {"/bin/sh", "-c", script, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  return pid;
}

// Where no event loop can take them (children watched from a thread other
// than the main one), the watcher's own thread waits: more children than one
// look at the set reports, ending together, each end told once, with the
// child left unreaped for the listener.
TEST(ChildWatcherTest, EndsWatchedOffTheMainThreadArriveOnceAndUnreaped) {
  EndCollector collector;
  std::vector<pid_t> pids;
  std::thread watching([&] {
    for (int i = 0; i < 70; ++i) {
      const pid_t pid = SpawnShell(i % 2 == 0 ? "exit 0" : "exit 3");
      ASSERT_GT(pid, 0);
      ChildWatcher::Get().Watch(pid, &collector, 1000u + static_cast<unsigned long>(i));
      pids.push_back(pid);
    }
  });
  watching.join();
  ASSERT_EQ(pids.size(), 70u);
  ASSERT_TRUE(collector.WaitForEnds(pids.size()));

  const std::map<pid_t, int> ends = collector.Ends();
  EXPECT_EQ(ends.size(), pids.size());
  for (size_t i = 0; i < pids.size(); ++i) {
    const pid_t pid = pids[i];
    EXPECT_EQ(ends.count(pid) != 0 ? ends.at(pid) : 0, 1) << "child " << i;
    EXPECT_EQ(collector.Cookie(pid), 1000u + i) << "child " << i;
    EXPECT_NE(collector.Thread(pid), std::this_thread::get_id()) << "child " << i;
    // Still ours to reap, with its own exit status.
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), pid) << "child " << i;
    EXPECT_TRUE(WIFEXITED(status)) << "child " << i;
    EXPECT_EQ(WEXITSTATUS(status), i % 2 == 0 ? 0 : 3) << "child " << i;
  }
}

}  // namespace
