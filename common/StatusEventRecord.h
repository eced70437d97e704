#pragma once

#include "common/MessageData.h"
#include "common/StatusEvent.h"

// Keys of the status update record (MESSAGE_TYPE_STATUS). Every record holds
// all twelve: a value is sent even when its flag is false.
inline constexpr char MSG_KEY_STATUS_MESSAGE[] = "statusmessage";
inline constexpr char MSG_KEY_PROGRESS[] = "progress";
inline constexpr char MSG_KEY_SCENARIO_NAME[] = "scenario";
inline constexpr char MSG_KEY_PROJECT[] = "project";
inline constexpr char MSG_KEY_BATTERY_PERCENT[] = "batterypercent";
inline constexpr char MSG_KEY_IS_PLUGGED[] = "isplugged";
inline constexpr char MSG_KEY_STATUS_MESSAGE_VALID[] = "statusmessageValid";
inline constexpr char MSG_KEY_PROGRESS_VALID[] = "progressValid";
inline constexpr char MSG_KEY_SCENARIO_VALID[] = "scenarioValid";
inline constexpr char MSG_KEY_PROJECT_VALID[] = "projectValid";
inline constexpr char MSG_KEY_BATTERY_PERCENT_VALID[] = "batterypercentValid";
inline constexpr char MSG_KEY_IS_PLUGGED_VALID[] = "ispluggedValid";

// The status update that carries `event` from the harness to the controller.
MessageData StatusEventToMessage(const StatusEvent& event);

// The event a status update stands for (id 0). A validity key that is absent
// or neither "true" nor "false" counts as false. A valid progress that is
// absent reads -1, one that is not wholly a number reads its leading number
// (0 when there is none, clamped to 32 bits). A battery percent that is
// absent or not wholly a decimal number reads 0.0; plugged is only taken
// with a valid battery percent, and only read when its own flag is true.
StatusEvent MessageToStatusEvent(const MessageData& record);
