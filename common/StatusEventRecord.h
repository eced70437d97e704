#pragma once

#include "common/MessageData.h"
#include "common/StatusEvent.h"

// Keys of the status update record (MESSAGE_TYPE_STATUS). Every record holds
// all twelve: a value is sent even when its flag is false. Wide, so that a
// key becomes the toolkit's text without the locale's conversion: a record
// is built for every status report.
inline constexpr wchar_t MSG_KEY_STATUS_MESSAGE[] = L"statusmessage";
inline constexpr wchar_t MSG_KEY_PROGRESS[] = L"progress";
inline constexpr wchar_t MSG_KEY_SCENARIO_NAME[] = L"scenario";
inline constexpr wchar_t MSG_KEY_PROJECT[] = L"project";
inline constexpr wchar_t MSG_KEY_BATTERY_PERCENT[] = L"batterypercent";
inline constexpr wchar_t MSG_KEY_IS_PLUGGED[] = L"isplugged";
inline constexpr wchar_t MSG_KEY_STATUS_MESSAGE_VALID[] = L"statusmessageValid";
inline constexpr wchar_t MSG_KEY_PROGRESS_VALID[] = L"progressValid";
inline constexpr wchar_t MSG_KEY_SCENARIO_VALID[] = L"scenarioValid";
inline constexpr wchar_t MSG_KEY_PROJECT_VALID[] = L"projectValid";
inline constexpr wchar_t MSG_KEY_BATTERY_PERCENT_VALID[] = L"batterypercentValid";
inline constexpr wchar_t MSG_KEY_IS_PLUGGED_VALID[] = L"ispluggedValid";

// The status update that carries `event` from the harness to the controller.
MessageData StatusEventToMessage(const StatusEvent& event);
// The same written over `record`. Every update holds the same keys, so a
// record filled again keeps its entries and their texts' storage: a sender
// of many reports builds each without allocating.
void StatusEventToMessage(const StatusEvent& event, MessageData& record);

// The event a status update stands for (id 0). A validity key that is absent
// or neither "true" nor "false" counts as false. A valid progress that is
// absent reads -1, one that is not wholly a number reads its leading number
// (0 when there is none, clamped to 32 bits). A battery percent that is
// absent or not wholly a decimal number reads 0.0; plugged is only taken
// with a valid battery percent, and only read when its own flag is true.
StatusEvent MessageToStatusEvent(const MessageData& record);
