#pragma once

namespace platform {

// How a suspend with a wake timer ended.
enum class SuspendOutcome {
  Woke,                   // the machine slept and the wake timer has expired
  NotSupported,           // the machine cannot suspend to RAM
  TimerNotCreated,        // no timer to wait for the wake-up could be made
  TimerNotStarted,        // the timer could not be started
  WakeTimerNotSupported,  // the machine cannot be woken by a timer
  SuspendFailed,          // the system refused to suspend
  WaitFailed,             // waiting for the timer broke off before it expired
};

// Putting the whole machine to sleep and keeping it awake afterwards.
class IMachineSleep {
 public:
  IMachineSleep() = default;
  virtual ~IMachineSleep() = default;
  IMachineSleep(const IMachineSleep&) = delete;
  IMachineSleep& operator=(const IMachineSleep&) = delete;

  // Suspends the machine to RAM with a timer that wakes it `wakeSeconds`
  // from now, and returns once that timer has expired, so the caller goes on
  // after the machine woke up. Blocks the calling thread all that time. A
  // wake time of 0 or less sets no timer: the machine sleeps until something
  // else wakes it, and the call returns as soon as the suspend was requested.
  virtual SuspendOutcome Suspend(long wakeSeconds) = 0;

  // Keeps the machine and its display from going idle for as long as this
  // process lives. Calling it again while that holds changes nothing.
  virtual bool KeepAwake() = 0;
};

}  // namespace platform
