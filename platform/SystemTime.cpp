/*
 * Checks, converts and formats SystemTime values. Validation needs month lengths with leap years,
 * and the epoch conversion counts whole days with a 400-year-era formula before adding the time of
 * day.
 */
#include "platform/SystemTime.h"

#include <cstdio>

namespace platform {

namespace {

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  // month must already be 1 to 12; IsValidSystemTime checks that before calling.
  return kDays[month - 1];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March so that the leap day ends a year. For example, 1970-01-01 becomes
  // 1969 with dayOfYear 306, and the sum comes to exactly 0.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = year / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

bool IsValidSystemTime(const SystemTime& time) {
  if (!InRange(time.year, 1970, 9999) || !InRange(time.month, 1, 12)) return false;
  return InRange(time.day, 1, DaysInMonth(time.year, time.month)) && InRange(time.dayOfWeek, 0, 6) &&
         InRange(time.hour, 0, 23) && InRange(time.minute, 0, 59) && InRange(time.second, 0, 59) &&
         InRange(time.milliseconds, 0, 999);
}

int64_t SecondsSinceEpoch(const SystemTime& time) {
  const int64_t days = DaysFromCivil(time.year, time.month, time.day);
  // Days are already int64_t, so even 9999-12-31 times 86400 fits.
  return days * 86400 + int64_t{time.hour} * 3600 + int64_t{time.minute} * 60 + time.second;
}

std::string FormatSystemTime(const SystemTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", static_cast<int>(time.year),
                static_cast<int>(time.month), static_cast<int>(time.day), static_cast<int>(time.hour),
                static_cast<int>(time.minute), static_cast<int>(time.second),
                static_cast<int>(time.milliseconds));
  return text;
}

}  // namespace platform
