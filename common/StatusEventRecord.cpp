#include "common/StatusEventRecord.h"

#include "common/MessageTypes.h"
#include "common/NumberText.h"

namespace {

bool ReadFlag(const MessageData& record, const wxString& key) {
  bool flag = false;
  return record.GetBool(key, flag) && flag;
}

wxString ReadText(const MessageData& record, const wxString& key) {
  wxString text;
  record.GetString(key, text);
  return text;
}

int32_t ReadProgress(const MessageData& record) {
  wxString text;
  if (!record.GetString(MSG_KEY_PROGRESS, text)) return -1;
  int32_t progress = 0;
  ParseLeadingInt32(text, progress);
  return progress;
}

double ReadBatteryPercent(const MessageData& record) {
  wxString text;
  double percent = 0.0;
  if (!record.GetString(MSG_KEY_BATTERY_PERCENT, text) || !ParseLeadingDouble(text, percent)) return 0.0;
  return percent;
}

}  // namespace

MessageData StatusEventToMessage(const StatusEvent& event) {
  MessageData record(MESSAGE_TYPE_STATUS);
  record.SetBool(MSG_KEY_STATUS_MESSAGE_VALID, event.IsStatusMessageValid());
  record.SetBool(MSG_KEY_PROGRESS_VALID, event.IsProgressValid());
  record.SetBool(MSG_KEY_SCENARIO_VALID, event.IsScenarioValid());
  record.SetBool(MSG_KEY_PROJECT_VALID, event.IsProjectValid());
  record.SetBool(MSG_KEY_BATTERY_PERCENT_VALID, event.IsBatteryPercentValid());
  record.SetBool(MSG_KEY_IS_PLUGGED_VALID, event.IsPluggedValid());
  record.SetString(MSG_KEY_STATUS_MESSAGE, event.GetStatusMessage());
  record.SetInt(MSG_KEY_PROGRESS, event.GetProgress());
  record.SetString(MSG_KEY_SCENARIO_NAME, event.GetScenario());
  record.SetString(MSG_KEY_PROJECT, event.GetProject());
  record.SetDouble(MSG_KEY_BATTERY_PERCENT, event.GetBatteryPercent());
  record.SetBool(MSG_KEY_IS_PLUGGED, event.IsPlugged());
  return record;
}

StatusEvent MessageToStatusEvent(const MessageData& record) {
  StatusEvent event(0);
  if (ReadFlag(record, MSG_KEY_STATUS_MESSAGE_VALID)) event.SetStatusMessage(ReadText(record, MSG_KEY_STATUS_MESSAGE));
  if (ReadFlag(record, MSG_KEY_PROGRESS_VALID)) event.SetProgress(ReadProgress(record));
  if (ReadFlag(record, MSG_KEY_SCENARIO_VALID)) event.SetScenario(ReadText(record, MSG_KEY_SCENARIO_NAME));
  if (ReadFlag(record, MSG_KEY_PROJECT_VALID)) event.SetProject(ReadText(record, MSG_KEY_PROJECT));
  if (ReadFlag(record, MSG_KEY_BATTERY_PERCENT_VALID)) {
    const bool plugged = ReadFlag(record, MSG_KEY_IS_PLUGGED_VALID) && ReadFlag(record, MSG_KEY_IS_PLUGGED);
    event.SetBatteryPercent(ReadBatteryPercent(record), plugged);
  }
  return event;
}
