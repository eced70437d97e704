#pragma once

#include "controller/states/IState.h"

// Passed through on the way back to the Running state when a "battery" step
// is taken; the application sees the two state changes.
class BatteryState : public IState {
 public:
  explicit BatteryState(IController& controller);
  uint32_t Enter() override { return TRANSITION_RUNNING; }
};
