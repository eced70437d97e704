/*
 * Checks the conversion of calendar fields to seconds since 1970 and the validity check over leap
 * days, month ends and the year range.
 */
#include <gtest/gtest.h>

#include "platform/SystemTime.h"

namespace {

using platform::SystemTime;

SystemTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SystemTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

TEST(SystemTimeTest, SecondsSinceEpochOfKnownMoments) {
  // Take 2000-02-29 12:00: 10957 days to 2000, plus the 59 days of January and February before the
  // 29th, give 951782400, and noon adds 43200. The 2038 case is 2^31, past a 32-bit count.
  struct Case {
    SystemTime time;
    int64_t seconds;
  } cases[] = {
      {Make(1970, 1, 1), 0},
      {Make(2000, 2, 29, 12, 0, 0), 951825600},
      {Make(2024, 12, 31, 23, 59, 59), 1735689599},
      {Make(2038, 1, 19, 3, 14, 8), 2147483648},
      {Make(9999, 12, 31, 23, 59, 59), 253402300799},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::IsValidSystemTime(c.time)) << platform::FormatSystemTime(c.time);
    EXPECT_EQ(platform::SecondsSinceEpoch(c.time), c.seconds) << platform::FormatSystemTime(c.time);
  }
}

TEST(SystemTimeTest, DaysThatDoNotExistAreRefused) {
  // 2000 is a leap year and 2100 is not. Years before 1970 or after 9999, day 0 and month 0 are
  // refused.
  struct Case {
    SystemTime time;
    bool valid;
  } cases[] = {
      {Make(2000, 2, 29), true},  {Make(1900 + 200, 2, 29), false}, {Make(2023, 2, 29), false},
      {Make(2024, 4, 31), false}, {Make(2024, 12, 31), true},       {Make(2024, 1, 0), false},
      {Make(1969, 12, 31), false}, {Make(10000, 1, 1), false},      {Make(2024, 0, 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::IsValidSystemTime(c.time), c.valid) << platform::FormatSystemTime(c.time);
}

}  // namespace
