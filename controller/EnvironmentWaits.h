#pragma once

#include "controller/ControllerServices.h"

// Waits of the real programs that tests shorten through the environment, so
// that a test that starts the program does not sit through them. Unset, the
// programs keep their own waits.

// The wait between the program's start and the controller's first step.
inline constexpr char kStartDelayVariable[] = "VANTORA_START_DELAY_MS";
// The wait before the first reconnection attempt after a reboot step, with
// or without the reboot.
inline constexpr char kReconnectWaitVariable[] = "VANTORA_RECONNECT_WAIT_MS";
// The longest wait the variables may set: an hour.
inline constexpr int kMaxEnvironmentWaitMs = 3600000;

// Reads the variable `name` as a whole number of milliseconds, digits only,
// from 0 to kMaxEnvironmentWaitMs, into `milliseconds`. Unset: false, and
// `milliseconds` is untouched. Any other text: false, `milliseconds` is
// untouched, and one warning names the variable and its value.
bool ReadWaitFromEnvironment(const char* name, int& milliseconds);

// Both first reconnection waits of `timings` from kReconnectWaitVariable,
// when it holds a valid wait.
void ApplyReconnectWaitFromEnvironment(ControllerTimings& timings);
