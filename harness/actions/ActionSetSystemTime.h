#pragma once

#include "harness/ActionNormal.h"
#include "platform/SystemTime.h"

// Sets the machine's clock to the UTC time the controller sends, field by
// field ("year", "month", "dayofweek", "day", "hour", "minute", "second",
// "milliseconds").
class ActionSetSystemTime : public ActionNormal {
 public:
  ActionSetSystemTime(wxEvtHandler* owner, int completionEventId);

  // An absent key leaves its field at 0.
  void ReadRequest(const MessageData& request) override;
  // Status 0 when the clock was set, else 1 with no error text. A key that
  // held no whole number, or a field outside its range, leaves the clock
  // alone.
  void DoWork() override;

 private:
  platform::SystemTime time_;
  wxString malformedKey_;
};
