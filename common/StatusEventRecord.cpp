/*
 * Converts a status event to and from the status record that carries it. Writing sets every value
 * and its validity flag, whatever the flag says. Reading takes only the values whose flag reads
 * true, through small readers that give a default on an absent or unreadable entry. The writer
 * into a given record reuses it when it already holds exactly these keys.
 */
#include "common/StatusEventRecord.h"

#include "common/MessageTypes.h"
#include "common/NumberText.h"

namespace {

bool ReadFlag(const MessageData& record, const wxString& key) {
  bool flag = false;
  // Both the lookup and the value must be true, so an absent or unreadable key gives false.
  return record.GetBool(key, flag) && flag;
}

wxString ReadText(const MessageData& record, const wxString& key) {
  wxString text;
  record.GetString(key, text);
  return text;
}

int32_t ReadProgress(const MessageData& record) {
  wxString text;
  // An absent key gives -1; otherwise the result is what ParseLeadingInt32 leaves in progress,
  // which starts at 0.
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
  MessageData record;
  StatusEventToMessage(event, record);
  return record;
}

void StatusEventToMessage(const StatusEvent& event, MessageData& record) {
  // The keys as texts made once, so that looking an entry up makes none.
  static const wxString kStatusMessageValid(MSG_KEY_STATUS_MESSAGE_VALID);
  static const wxString kProgressValid(MSG_KEY_PROGRESS_VALID);
  static const wxString kScenarioValid(MSG_KEY_SCENARIO_VALID);
  static const wxString kProjectValid(MSG_KEY_PROJECT_VALID);
  static const wxString kBatteryPercentValid(MSG_KEY_BATTERY_PERCENT_VALID);
  static const wxString kIsPluggedValid(MSG_KEY_IS_PLUGGED_VALID);
  static const wxString kStatusMessage(MSG_KEY_STATUS_MESSAGE);
  static const wxString kProgress(MSG_KEY_PROGRESS);
  static const wxString kScenarioName(MSG_KEY_SCENARIO_NAME);
  static const wxString kProject(MSG_KEY_PROJECT);
  static const wxString kBatteryPercent(MSG_KEY_BATTERY_PERCENT);
  static const wxString kIsPlugged(MSG_KEY_IS_PLUGGED);
  // Captures by reference so that the same twelve writes can run a second time after the record is
  // rebuilt.
  auto fill = [&] {
    record.SetBool(kStatusMessageValid, event.IsStatusMessageValid());
    record.SetBool(kProgressValid, event.IsProgressValid());
    record.SetBool(kScenarioValid, event.IsScenarioValid());
    record.SetBool(kProjectValid, event.IsProjectValid());
    record.SetBool(kBatteryPercentValid, event.IsBatteryPercentValid());
    record.SetBool(kIsPluggedValid, event.IsPluggedValid());
    record.SetString(kStatusMessage, event.GetStatusMessage());
    record.SetInt(kProgress, event.GetProgress());
    record.SetString(kScenarioName, event.GetScenario());
    record.SetString(kProject, event.GetProject());
    record.SetDouble(kBatteryPercent, event.GetBatteryPercent());
    record.SetBool(kIsPlugged, event.IsPlugged());
  };
  // A record of another type starts over as an empty status record, so none of its keys survive.
  if (record.GetType() != MESSAGE_TYPE_STATUS) record = MessageData(MESSAGE_TYPE_STATUS);
  fill();
  // A record that held other keys as well starts afresh.
  if (record.GetEntries().size() != 12) {
    record = MessageData(MESSAGE_TYPE_STATUS);
    fill();
  }
}

StatusEvent MessageToStatusEvent(const MessageData& record) {
  // A field whose flag is not true keeps the value it has in the event constructed with id 0.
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
