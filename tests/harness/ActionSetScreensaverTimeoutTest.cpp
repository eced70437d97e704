/*
 * Sends screen saver time-out set and get requests through the harness and checks the answer, the
 * log and what the recording screen saver received. Ask sends one request and waits for its
 * answer. The fixture's guard puts the recording screen saver in place for the whole test, so each
 * test can read and change its sets, timeout and reachable fields directly. Every answer checked
 * here has status 0, whether the value was taken or refused; the outcome shows only in the log and
 * in the recording.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/RecordingScreenSaver.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

// The set and get requests of the screen saver's time-out, against a session
// held by a recording stand-in.
class ActionSetScreensaverTimeoutTest : public HarnessFixture {
 protected:
  ActionSetScreensaverTimeoutTest() : screenSaverGuard_(screenSaver_) {}

  // Returns null when no answer arrives, so callers assert on the result before reading it;
  // received_ is cleared first so that only this request's records are searched.
  const MessageData* Ask(uint32_t request, const char* timeout = nullptr) {
    received_.clear();
    MessageData record(request);
    if (timeout != nullptr) record.SetString("timeout", timeout);
    SendToHarness(record);
    if (!WaitForRecord(GetResponseId(request))) return nullptr;
    return Find(GetResponseId(request));
  }

  platform::RecordingScreenSaver screenSaver_;
  platform::ScopedPlatform<platform::IScreenSaver> screenSaverGuard_;
};

TEST_F(ActionSetScreensaverTimeoutTest, ASetTimeoutIsWhatTheNextGetAnswers) {
  const MessageData* answer = Ask(REQUEST_GET_SCREENSAVER_TIMEOUT);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  // 600 is the recording screen saver's time-out before any set.
  EXPECT_EQ(Text(answer, "timeout"), "600");

  answer = Ask(REQUEST_SET_SCREENSAVER_TIMEOUT, "300");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  // A set answers without a timeout key; the new value shows only in the log and in the next get.
  EXPECT_EQ(Text(answer, "timeout"), "<absent>");
  EXPECT_TRUE(log_.Contains("ActionSetScreensaverTimeout::DoWork: current screen saver timeout: 300"))
      << log_.Dump();

  answer = Ask(REQUEST_GET_SCREENSAVER_TIMEOUT);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "timeout"), "300");
  EXPECT_TRUE(log_.Contains("ActionGetScreensaverTimeout::DoWork: current screen saver timeout: 300"))
      << log_.Dump();
  EXPECT_EQ(screenSaver_.sets, std::vector<int>{300});
}

TEST_F(ActionSetScreensaverTimeoutTest, TimeoutsTheSessionCannotHoldChangeNothing) {
  struct Case {
    const char* timeout;
    const char* logged;
  } cases[] = {
      {nullptr, "\"timeout\" is not a number of seconds: '<absent>'"},
      {"-1", "\"timeout\" is not a number of seconds: '-1'"},
      {"5 minutes", "\"timeout\" is not a number of seconds: '5 minutes'"},
      // The display server holds 16 signed bits; a larger value would end
      // the program there.
      {"32768", "a screen saver timeout of 32768 seconds is longer than the longest possible, 32767"},
  };
  for (const Case& c : cases) {
    const char* name = c.timeout == nullptr ? "no timeout key" : c.timeout;
    log_.Clear();
    const MessageData* answer = Ask(REQUEST_SET_SCREENSAVER_TIMEOUT, c.timeout);
    ASSERT_NE(answer, nullptr) << name;
    EXPECT_EQ(Text(answer, "status"), "0") << name;
    EXPECT_TRUE(log_.Contains(c.logged)) << name << "\n" << log_.Dump();
  }
  EXPECT_TRUE(screenSaver_.sets.empty());
  // No refused case reached the screen saver, so the time-out is still 600.
  EXPECT_EQ(screenSaver_.timeout, 600);
  // 32767 is the largest 16-bit signed value, one below the refused 32768; it is taken, which pins
  // the bound exactly.
  ASSERT_NE(Ask(REQUEST_SET_SCREENSAVER_TIMEOUT, "32767"), nullptr);
  EXPECT_EQ(screenSaver_.timeout, 32767);
}

TEST_F(ActionSetScreensaverTimeoutTest, WithoutASessionBothAnswerStatusZeroAndLog) {
  screenSaver_.reachable = false;
  const MessageData* answer = Ask(REQUEST_SET_SCREENSAVER_TIMEOUT, "300");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  EXPECT_TRUE(log_.Contains("ActionSetScreensaverTimeout::DoWork: could not set the screen saver timeout to 300"))
      << log_.Dump();
  answer = Ask(REQUEST_GET_SCREENSAVER_TIMEOUT);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  // With no reachable session the get answers 0, not the recording's 600.
  EXPECT_EQ(Text(answer, "timeout"), "0");
  EXPECT_TRUE(log_.Contains("ActionGetScreensaverTimeout::DoWork: could not read the screen saver timeout"))
      << log_.Dump();
}

}  // namespace
}  // namespace harness_testing
