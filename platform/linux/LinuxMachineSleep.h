#pragma once

#include <sys/types.h>

#include "platform/IMachineSleep.h"

namespace platform {

// Suspend to RAM through systemd with the RTC alarm as wake timer, and
// keeping awake through a logind idle inhibitor; both honour
// VANTORA_MACHINE_CONTROL ("suspend 120", "keepawake"). Main thread only.
//
// The wait for the wake-up is a timer on the boot-time clock, which goes on
// counting while the machine sleeps: it expires right after the RTC alarm
// has woken the machine, or after the same time when the suspend never
// happened.
class LinuxMachineSleep : public IMachineSleep {
 public:
  SuspendOutcome Suspend(long wakeSeconds) override;
  bool KeepAwake() override;

 private:
  // The systemd-inhibit process that holds the inhibitor, or 0.
  pid_t inhibitor_ = 0;
};

}  // namespace platform
