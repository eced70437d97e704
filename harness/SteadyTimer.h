#pragma once

#include <chrono>

#include <wx/timer.h>

namespace platform {
class ISteadyClock;
}

// A one-shot wait measured on the installed steady clock. The toolkit's timer
// only wakes the owner: its event reaches the owner under `timerId`, and the
// owner asks Expired(), which starts the timer again for the rest while the
// clock has not yet covered the wait. So a change of the wall-clock time
// never stretches or cuts a wait short, and a test's clock paces it. Main
// thread only.
class SteadyTimer {
 public:
  SteadyTimer(wxEvtHandler* owner, int timerId);
  ~SteadyTimer();
  SteadyTimer(const SteadyTimer&) = delete;
  SteadyTimer& operator=(const SteadyTimer&) = delete;

  // Starts a wait of `span`, replacing one that runs. False, with nothing
  // started, when no steady clock is installed.
  bool Start(std::chrono::milliseconds span);
  // On the timer's event: true when the wait is over (it then stops); false
  // when it is not, or was stopped.
  bool Expired();
  void Stop();
  // A wait started and neither over nor stopped.
  bool IsRunning() const { return running_; }

 private:
  // Starts the timer for the rest of the wait.
  void Arm();

  wxTimer timer_;
  const platform::ISteadyClock* clock_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool running_ = false;
};
