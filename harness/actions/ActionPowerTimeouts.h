#pragma once

#include <cstdint>

#include "common/MessageTypes.h"
#include "harness/PowerScheme.h"
#include "harness/actions/ActionGetTimeout.h"
#include "harness/actions/ActionSetTimeout.h"

// One of the three AC-power time-outs of the active power scheme that the get
// and set requests reach: the two request ids, how PowerScheme reads and
// changes it, and the set action's name for its log lines.
struct PowerTimeoutField {
  uint32_t getRequest;
  uint32_t setRequest;
  int32_t (PowerScheme::*read)() const;
  void (PowerScheme::*change)(int32_t);
  const char* setMethod;
};

inline constexpr PowerTimeoutField kPowerSleepTimeout{
    REQUEST_GET_POWER_SLEEP_TIMEOUT, REQUEST_SET_POWER_SLEEP_TIMEOUT, &PowerScheme::GetSleepTimeout,
    &PowerScheme::SetSleepTimeout, "ActionSetPowerSleepTimeout::DoWork"};
inline constexpr PowerTimeoutField kPowerMonitorTimeout{
    REQUEST_GET_POWER_MONITOR_TIMEOUT, REQUEST_SET_POWER_MONITOR_TIMEOUT, &PowerScheme::GetMonitorTimeout,
    &PowerScheme::SetMonitorTimeout, "ActionSetPowerMonitorTimeout::DoWork"};
inline constexpr PowerTimeoutField kPowerDiskTimeout{
    REQUEST_GET_POWER_DISK_TIMEOUT, REQUEST_SET_POWER_DISK_TIMEOUT, &PowerScheme::GetDiskTimeout,
    &PowerScheme::SetDiskTimeout, "ActionSetPowerDiskTimeout::DoWork"};

// Answers the field's time-out as the active scheme holds it (0 when it
// cannot be read).
class ActionGetPowerTimeout : public ActionGetTimeout {
 public:
  ActionGetPowerTimeout(wxEvtHandler* owner, int completionEventId, const PowerTimeoutField& field);

  void DoWork() override;

 private:
  const PowerTimeoutField& field_;
};

// Changes the field's time-out in the active scheme and leaves its other
// time-outs as they are; a request without a usable time-out changes nothing.
class ActionSetPowerTimeout : public ActionSetTimeout {
 public:
  ActionSetPowerTimeout(wxEvtHandler* owner, int completionEventId, const PowerTimeoutField& field);

  void DoWork() override;

 private:
  const PowerTimeoutField& field_;
};

// The request classes, one per field and direction.
template <const PowerTimeoutField& Field>
class ActionGetPowerTimeoutOf : public ActionGetPowerTimeout {
 public:
  ActionGetPowerTimeoutOf(wxEvtHandler* owner, int completionEventId)
      : ActionGetPowerTimeout(owner, completionEventId, Field) {}
};
template <const PowerTimeoutField& Field>
class ActionSetPowerTimeoutOf : public ActionSetPowerTimeout {
 public:
  ActionSetPowerTimeoutOf(wxEvtHandler* owner, int completionEventId)
      : ActionSetPowerTimeout(owner, completionEventId, Field) {}
};

using ActionGetPowerSleepTimeout = ActionGetPowerTimeoutOf<kPowerSleepTimeout>;
using ActionGetPowerMonitorTimeout = ActionGetPowerTimeoutOf<kPowerMonitorTimeout>;
using ActionGetPowerDiskTimeout = ActionGetPowerTimeoutOf<kPowerDiskTimeout>;
using ActionSetPowerSleepTimeout = ActionSetPowerTimeoutOf<kPowerSleepTimeout>;
using ActionSetPowerMonitorTimeout = ActionSetPowerTimeoutOf<kPowerMonitorTimeout>;
using ActionSetPowerDiskTimeout = ActionSetPowerTimeoutOf<kPowerDiskTimeout>;
