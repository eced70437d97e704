#pragma once

#include <signal.h>

#include <functional>

class wxEventLoopSource;

namespace platform {

// The signals that end a program from outside while it may be in the middle
// of a run: SIGTERM (a shutdown, a log-out, kill) and SIGHUP (its session
// went). While an object lives, such a signal no longer ends the process at
// once: it is handed to `onSignal` on the main thread's event loop, which
// puts things in order and ends the program itself. A second signal while
// the first is handled is handed over as well. A signal that was ignored
// when the object came (SIGHUP under nohup) stays ignored. The actions the
// signals had before come back when the object goes. One object at a time;
// main thread only; needs the application object (its event loops watch the
// signal pipe, nested ones too).
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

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
  // The actions the signals had before, put back by the destructor.
  struct sigaction savedTerm_ {};
  struct sigaction savedHangUp_ {};
  bool saved_ = false;
};

}  // namespace platform
