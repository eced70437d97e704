#pragma once

#include <cstdint>

// The vocabulary of the controller-harness protocol: type bits, request ids
// and the other message ids. Shared by both programs; changing a value breaks
// the wire.

// Type bits. The status update is one whole value, not a bit.
constexpr uint32_t MESSAGE_TYPE_REQUEST = 0x1000;
constexpr uint32_t MESSAGE_TYPE_RESPONSE = 0x2000;
constexpr uint32_t MESSAGE_TYPE_INTERRUPT = 0x4000;
constexpr uint32_t MESSAGE_TYPE_LOG = 0x8000;
constexpr uint32_t MESSAGE_TYPE_STATUS = 0x10000;
constexpr uint32_t MESSAGE_TYPE_BATTERY = 0x20000;

// Requests, controller to harness.
constexpr uint32_t REQUEST_REBOOT = 0x1001;
constexpr uint32_t REQUEST_OFF = 0x1002;
constexpr uint32_t REQUEST_SLEEP = 0x1003;
constexpr uint32_t REQUEST_IDLE = 0x1004;
constexpr uint32_t REQUEST_SCENARIO = 0x1005;
constexpr uint32_t REQUEST_SECURITY = 0x1006;
constexpr uint32_t REQUEST_DECRYPT = 0x1007;
constexpr uint32_t REQUEST_ENCRYPT = 0x1008;
constexpr uint32_t REQUEST_PROCESS_IDLE_TASKS = 0x1009;
constexpr uint32_t REQUEST_CHECKPOINT = 0x100A;
constexpr uint32_t REQUEST_SCREEN_CAPTURE = 0x100B;
constexpr uint32_t REQUEST_GET_POWER_SLEEP_TIMEOUT = 0x100C;
constexpr uint32_t REQUEST_GET_POWER_MONITOR_TIMEOUT = 0x100D;
constexpr uint32_t REQUEST_GET_POWER_DISK_TIMEOUT = 0x100E;
constexpr uint32_t REQUEST_GET_SCREENSAVER_TIMEOUT = 0x100F;
constexpr uint32_t REQUEST_SET_POWER_SLEEP_TIMEOUT = 0x1010;
constexpr uint32_t REQUEST_SET_POWER_MONITOR_TIMEOUT = 0x1011;
constexpr uint32_t REQUEST_SET_POWER_DISK_TIMEOUT = 0x1012;
constexpr uint32_t REQUEST_SET_SCREENSAVER_TIMEOUT = 0x1013;
constexpr uint32_t REQUEST_SET_SYSTEM_TIME = 0x1014;
constexpr uint32_t REQUEST_ADMIN_CHECK = 0x1015;
constexpr uint32_t REQUEST_GET_VERSION = 0x1016;
constexpr uint32_t REQUEST_PREFETCH_FOLDER = 0x1017;
constexpr uint32_t REQUEST_VERIFY_SETTINGS = 0x1018;
constexpr uint32_t REQUEST_SET_OPTIONS = 0x1019;
constexpr uint32_t REQUEST_SYSTEM_INFO = 0x101A;
constexpr uint32_t REQUEST_GET_POWER_STATE = 0x101B;
constexpr uint32_t REQUEST_GET_BATTERY_CONDITION = 0x101C;
constexpr uint32_t REQUEST_WIRELESS_ADAPTER_STATUS = 0x101D;
constexpr uint32_t REQUEST_VOLUME_CHECK = 0x101E;

// Interrupts, controller to harness.
constexpr uint32_t INTERRUPT_HALT = 0x4001;
constexpr uint32_t INTERRUPT_HALT_REBOOT = 0x4002;

// Forwarded log lines, text in the key "msg". 0x8005 is never sent and is
// taken as a warning by a receiver.
constexpr uint32_t LOG_MESSAGE_INFO = 0x8001;
constexpr uint32_t LOG_MESSAGE_ERROR = 0x8002;
constexpr uint32_t LOG_MESSAGE_WARNING = 0x8003;
constexpr uint32_t LOG_MESSAGE_VERBOSE = 0x8004;

// The battery status request; its answer carries the same type word.
constexpr uint32_t BATTERY_STATUS_REQUEST = 0x20001;

// Event ids of the two channel ends.
constexpr int CONTROLLER_CHANNEL_ID = 1001;
constexpr int HARNESS_CHANNEL_ID = 1002;

// The response id of a request: 0x1005 gives 0x2005; anything that is not a
// request gives 0.
uint32_t GetResponseId(uint32_t id);

// Reboot, power off and sleep: after their answer the machine goes away.
bool IsShutdownRequest(uint32_t id);
