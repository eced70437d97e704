#pragma once

#include <signal.h>

#include <array>
#include <functional>

class wxEventLoopSource;

namespace platform {

// The signals that end a program from outside while it may be in the middle
// of a run: SIGTERM (a shutdown, a log-out, kill), SIGHUP (its session
// went), SIGINT and SIGQUIT (Ctrl+C and Ctrl+\ in the terminal it was
// started from). While an object lives, such a signal no longer ends the
// process at once: it is handed to `onSignal` on the main thread's event
// loop, which puts things in order and ends the program itself. A second
// signal while the first is handled is handed over as well. SIGHUP, SIGINT
// or SIGQUIT ignored when the object came (nohup, a job started in the
// background by a shell) stays ignored; SIGTERM is always taken, since the
// SIGKILL that follows an unanswered one would lose the run. The actions
// the signals had before come back when the object goes. One object at a
// time; main thread only; needs the application object (its event loops
// watch the signal pipe, nested ones too).
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The signals watched, SIGTERM first.
  static constexpr std::array<int, 4> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

  // False when the signals could not be taken over (logged): they keep
  // their usual effect.
  bool IsWatching() const { return source_ != nullptr; }

  // A signal that arrived but that no event loop has handed over yet, taken
  // from the pipe; 0 when there is none. For a program that must end before
  // its event loop runs again.
  int TakePending();

 private:
  class PipeReader;

  void Deliver();

  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  PipeReader* reader_ = nullptr;
  wxEventLoopSource* source_ = nullptr;
  // The actions the signals had before, in the order of kSignals, put back
  // by the destructor; only those that were taken.
  std::array<struct sigaction, kSignals.size()> saved_{};
  std::array<bool, kSignals.size()> taken_{};
};

}  // namespace platform
