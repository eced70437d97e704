#include "harness/actions/ActionSetSystemTime.h"

#include <wx/log.h>

#include "platform/ISystemClock.h"
#include "platform/Platform.h"

ActionSetSystemTime::ActionSetSystemTime(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_SET_SYSTEM_TIME;
}

void ActionSetSystemTime::ReadRequest(const MessageData& request) {
  const struct {
    const char* key;
    int32_t* field;
  } fields[] = {{"year", &time_.year},     {"month", &time_.month},   {"dayofweek", &time_.dayOfWeek},
                {"day", &time_.day},       {"hour", &time_.hour},     {"minute", &time_.minute},
                {"second", &time_.second}, {"milliseconds", &time_.milliseconds}};
  for (const auto& field : fields) {
    if (!request.HasKey(field.key)) continue;
    long value = 0;
    // A leading number followed by anything else is not taken as the field:
    // a clock set from half a value is worse than one left alone.
    if (!request.GetLong(field.key, value)) {
      if (malformedKey_.empty()) malformedKey_ = field.key;
      continue;
    }
    *field.field = static_cast<int32_t>(value);
  }
}

void ActionSetSystemTime::DoWork() {
  SetStatus(1);
  if (!malformedKey_.empty()) {
    wxLogError("%s: \"%s\" is not a number", "ActionSetSystemTime::DoWork", malformedKey_);
    return;
  }
  // Fields are checked whole: cutting them to 16 bits would turn a garbled
  // year into a plausible one.
  if (!platform::IsValidSystemTime(time_)) {
    wxLogError("%s: invalid time %s (day of week %d)", "ActionSetSystemTime::DoWork",
               platform::FormatSystemTime(time_), static_cast<int>(time_.dayOfWeek));
    return;
  }
  platform::ISystemClock* clock = platform::Get<platform::ISystemClock>();
  if (clock == nullptr || !clock->SetSystemTime(time_)) {
    wxLogError("%s: unable to set the clock to %s", "ActionSetSystemTime::DoWork",
               platform::FormatSystemTime(time_));
    return;
  }
  SetStatus(0);
}
