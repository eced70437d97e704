#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A moment in coordinated universal time, field by field as a controller
// sends it. The day of the week is carried but never decides the moment.
struct SystemTime {
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
  int32_t dayOfWeek = 0;  // 0 (Sunday) to 6
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t milliseconds = 0;
};

// Whether every field lies in its range: a year from 1970 to 9999, a month
// and a day that exist (leap years counted), a day of the week from 0 to 6,
// hour, minute, second and milliseconds within a day. Leap seconds are
// refused.
bool IsValidSystemTime(const SystemTime& time);

// Seconds since 1970-01-01 00:00:00 UTC of a valid time (milliseconds left
// out).
int64_t SecondsSinceEpoch(const SystemTime& time);

// "YYYY-MM-DD hh:mm:ss.mmm", the form the machine-control record uses.
std::string FormatSystemTime(const SystemTime& time);

}  // namespace platform
