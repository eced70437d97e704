#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChildWatcher.h"
#include "tests/support/RunLoop.h"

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

void ExpectExitStatus(pid_t pid, int expected, const std::string& name) {
  // Still ours to reap, with its own exit status.
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), pid) << name;
  EXPECT_TRUE(WIFEXITED(status)) << name;
  EXPECT_EQ(WEXITSTATUS(status), expected) << name;
}

// The main thread's children are waited for by its event loop: their ends
// arrive there, while the loop runs.
TEST(ChildWatcherTest, EndsWatchedFromTheMainThreadArriveFromItsEventLoop) {
  EndCollector collector;
  const pid_t pid = SpawnShell("exit 4");
  ASSERT_GT(pid, 0);
  ChildWatcher::Get().Watch(pid, &collector, 7u);
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !collector.Ends().empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(collector.Ends().at(pid), 1);
  EXPECT_EQ(collector.Cookie(pid), 7u);
  EXPECT_EQ(collector.Thread(pid), std::this_thread::get_id());
  ExpectExitStatus(pid, 4, "main thread's child");
}

// Another thread's children never wait on the main thread's loop, even once
// that loop waits for the main thread's own: the watcher's thread takes
// them. More of them than one look at the set reports, ending together,
// each end is told once, with the child left unreaped for the listener.
TEST(ChildWatcherTest, EndsWatchedOffTheMainThreadArriveWithoutTheLoop) {
  EndCollector mainCollector;
  const pid_t mainChild = SpawnShell("exit 0");
  ASSERT_GT(mainChild, 0);
  ChildWatcher::Get().Watch(mainChild, &mainCollector, 1u);
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !mainCollector.Ends().empty(); }, std::chrono::seconds(30)));
  ExpectExitStatus(mainChild, 0, "main thread's child");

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
  // Waits without running the loop.
  ASSERT_TRUE(collector.WaitForEnds(pids.size()));

  const std::map<pid_t, int> ends = collector.Ends();
  EXPECT_EQ(ends.size(), pids.size());
  for (size_t i = 0; i < pids.size(); ++i) {
    const pid_t pid = pids[i];
    const std::string name = "child " + std::to_string(i);
    EXPECT_EQ(ends.count(pid) != 0 ? ends.at(pid) : 0, 1) << name;
    EXPECT_EQ(collector.Cookie(pid), 1000u + i) << name;
    EXPECT_NE(collector.Thread(pid), std::this_thread::get_id()) << name;
    ExpectExitStatus(pid, i % 2 == 0 ? 0 : 3, name);
  }
}

}  // namespace
