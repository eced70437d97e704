/*
 * Constructs the Battery state with its display name and state identifier.
 */
#include "controller/states/BatteryState.h"

BatteryState::BatteryState(IController& controller)
    : IState(controller, "Battery state", STATE_BATTERY) {}
