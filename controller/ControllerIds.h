#pragma once

#include <cstdint>

// Transition ids name the state to enter; state ids are what a state reports
// about itself and what StateChangedEvent carries. Applications and stored
// logs know these numbers: never renumber them.

constexpr uint32_t TRANSITION_NONE = 0x20000001;
constexpr uint32_t TRANSITION_READY = 0x20000002;
constexpr uint32_t TRANSITION_CONNECTED = 0x20000003;
constexpr uint32_t TRANSITION_RUNNING = 0x20000005;
constexpr uint32_t TRANSITION_BATTERY = 0x20000006;
constexpr uint32_t TRANSITION_RECONNECT = 0x20000007;
constexpr uint32_t TRANSITION_DONE = 0x20000008;
constexpr uint32_t TRANSITION_ERROR = 0x2000000b;

constexpr uint32_t STATE_READY = 0x10000001;
constexpr uint32_t STATE_CONNECTED = 0x10000002;
constexpr uint32_t STATE_RECONNECT = 0x10000004;
constexpr uint32_t STATE_RUNNING = 0x10000005;
constexpr uint32_t STATE_BATTERY = 0x10000006;
constexpr uint32_t STATE_ERROR = 0x10000007;
constexpr uint32_t STATE_DONE = 0x10000009;

// Id of the timers that states create with the controller as their owner.
constexpr int TIMER_STATE = 2001;
