/*
 * Checks the set-system-time request. Keys given in any order must become exactly one clock
 * setting. Any refused time must answer status 1 with an empty error message and leave the
 * recording clock untouched. SetTime builds the request from key/value pairs and waits for its
 * answer. The recording clock, installed by the fixture's guard, keeps each setting it took in
 * settings and can be told to refuse.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "platform/fake/RecordingSystemClock.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using Keys = std::initializer_list<std::pair<const char*, const char*>>;

class ActionSetSystemTimeTest : public HarnessFixture {
 protected:
  ActionSetSystemTimeTest() : clockGuard_(clock_) {}

  const MessageData* SetTime(Keys keys) {
    received_.clear();
    MessageData request(REQUEST_SET_SYSTEM_TIME);
    // An empty list sends the request with no time keys at all, which is what the 'no keys at all'
    // case needs.
    for (const auto& [key, value] : keys) request.SetString(key, value);
    SendToHarness(request);
    if (!WaitForRecord(GetResponseId(REQUEST_SET_SYSTEM_TIME))) return nullptr;
    return Find(GetResponseId(REQUEST_SET_SYSTEM_TIME));
  }

  platform::RecordingSystemClock clock_;
  platform::ScopedPlatform<platform::ISystemClock> clockGuard_;
};

TEST_F(ActionSetSystemTimeTest, SetsTheClockFromKeysInAnyOrder) {
  const MessageData* response = SetTime({{"second", "59"},
                                         {"milliseconds", "250"},
                                         {"year", "2024"},
                                         {"hour", "23"},
                                         {"dayofweek", "4"},
                                         {"minute", "7"},
                                         {"day", "29"},
                                         {"month", "2"}});
  ASSERT_NE(response, nullptr) << log_.Dump();
  EXPECT_EQ(Text(response, "status"), "0");
  EXPECT_FALSE(response->HasKey("errormessage"));
  ASSERT_EQ(clock_.settings.size(), 1u);
  EXPECT_EQ(platform::FormatSystemTime(clock_.settings[0]), "2024-02-29 23:07:59.250");
  // Checked on its own because the formatted text leaves the day of week out.
  EXPECT_EQ(clock_.settings[0].dayOfWeek, 4);
}

TEST_F(ActionSetSystemTimeTest, ARefusedTimeAnswersOneAndLeavesTheClockAlone) {
  // Two cases wrap around: 67536 is 65536 more than 2000, and 4294969320 is 2^32 more than 2024. A
  // value cut to 16 or 32 bits would look valid, yet both must be refused.
  struct Case {
    const char* name;
    Keys keys;
    bool clockRefuses;
  } cases[] = {
      {"month 13", {{"year", "2024"}, {"month", "13"}, {"day", "1"}}, false},
      {"no keys at all", {}, false},
      {"29 February of a common year", {{"year", "2023"}, {"month", "2"}, {"day", "29"}}, false},
      {"year that wraps to 2000 in 16 bits", {{"year", "67536"}, {"month", "1"}, {"day", "1"}}, false},
      {"negative hour", {{"year", "2024"}, {"month", "1"}, {"day", "1"}, {"hour", "-1"}}, false},
      {"leap second", {{"year", "2024"}, {"month", "1"}, {"day", "1"}, {"second", "60"}}, false},
      {"day of week 7", {{"year", "2024"}, {"month", "1"}, {"day", "1"}, {"dayofweek", "7"}}, false},
      {"milliseconds 1000", {{"year", "2024"}, {"month", "1"}, {"day", "1"}, {"milliseconds", "1000"}}, false},
      {"half a number", {{"year", "2024"}, {"month", "1x"}, {"day", "1"}}, false},
      {"out of 32 bits", {{"year", "4294969320"}, {"month", "1"}, {"day", "1"}}, false},
      {"clock refuses", {{"year", "2024"}, {"month", "1"}, {"day", "1"}}, true},
  };
  for (const Case& c : cases) {
    // Set on every pass so that each case decides the clock's behaviour for itself.
    clock_.refuse = c.clockRefuses;
    const MessageData* response = SetTime(c.keys);
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), "1") << c.name;
    // Empty text rather than '<absent>': the error message key is present but empty.
    EXPECT_EQ(Text(response, "errormessage"), "") << c.name;
    EXPECT_TRUE(clock_.settings.empty()) << c.name;
  }
}

TEST_F(ActionSetSystemTimeTest, NoClockInstalledIsARefusal) {
  // The fixture's guard puts the recording clock back afterwards.
  platform::Install<platform::ISystemClock>(nullptr);
  const MessageData* response = SetTime({{"year", "2024"}, {"month", "1"}, {"day", "1"}});
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(Text(response, "status"), "1");
  EXPECT_TRUE(log_.Contains("ActionSetSystemTime::DoWork: unable to set the clock to 2024-01-01 00:00:00.000"))
      << log_.Dump();
}

}  // namespace
}  // namespace harness_testing
