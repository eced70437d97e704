#include "platform/TerminationSignals.h"

#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/RunLoop.h"

namespace {

using namespace std::chrono_literals;

void RecordingHandler(int) {}

using Handler = void (*)(int);

Handler CurrentHandler(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

// Sets `handler` for `signal` for the guard's lifetime.
class ScopedHandler {
 public:
  ScopedHandler(int signal, Handler handler) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &previous_);
  }
  ~ScopedHandler() { sigaction(signal_, &previous_, nullptr); }

 private:
  int signal_;
  struct sigaction previous_ {};
};

// What each signal had before decides whether it is taken over, and comes
// back as it was when the watch goes: an ignored SIGHUP (a program started
// under nohup) stays ignored, so the end of the session does not end it, and
// so do SIGINT and SIGQUIT of a program a shell started in the background.
TEST(TerminationSignalsTest, IgnoredSignalsStayIgnoredAndEveryActionComesBack) {
  const struct {
    const char* name;
    Handler before;
    bool takenOver;
  } cases[] = {
      {"ignored", SIG_IGN, false},
      {"default", SIG_DFL, true},
      {"a handler of the program's own", RecordingHandler, true},
  };
  for (const auto& row : cases) {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
      // SIGTERM is never ignored by a program that may end a run; the
      // others are left to the one who started it.
      if (signal == SIGTERM && row.before == SIG_IGN) continue;
      const std::string name = std::string(row.name) + " " + strsignal(signal);
      ScopedHandler before(signal, row.before);
      {
        platform::TerminationSignals watch([](int) {});
        ASSERT_TRUE(watch.IsWatching()) << name;
        if (row.takenOver)
          EXPECT_NE(CurrentHandler(signal), row.before) << name;
        else
          EXPECT_EQ(CurrentHandler(signal), row.before) << name;
      }
      EXPECT_EQ(CurrentHandler(signal), row.before) << name << ": the old action comes back";
    }
  }
}

// A signal reaches the callback through the event loop; one that no loop
// has handed over yet can be taken from the watch directly.
TEST(TerminationSignalsTest, SignalsArriveThroughTheLoopOrCanBeTaken) {
  ScopedHandler hangUp(SIGHUP, SIG_DFL);
  ScopedHandler term(SIGTERM, SIG_DFL);
  ScopedHandler interrupt(SIGINT, SIG_DFL);
  ScopedHandler quit(SIGQUIT, SIG_DFL);
  int delivered = 0;
  platform::TerminationSignals watch([&](int signal) { delivered = signal; });
  ASSERT_TRUE(watch.IsWatching());
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT}) {
    delivered = 0;
    raise(signal);
    EXPECT_TRUE(testing_support::RunLoopUntil([&] { return delivered != 0; }, 10000ms)) << strsignal(signal);
    EXPECT_EQ(delivered, signal);
  }

  EXPECT_EQ(watch.TakePending(), 0);
  raise(SIGTERM);
  EXPECT_EQ(watch.TakePending(), SIGTERM);
  EXPECT_EQ(watch.TakePending(), 0);
}

}  // namespace
