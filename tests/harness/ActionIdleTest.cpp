/*
 * Tests the idle request: it answers at once with status 0, echoing its two times as parsed
 * integers after a status record reading Idle, with input blocked and then released on the main
 * thread.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionIdleTest = HarnessFixture;

TEST_F(ActionIdleTest, AnswersAtOnceEchoingTheTimesWithInputBlockedMeanwhile) {
  struct Case {
    const char* name;
    const char* waitTime;  // null: key absent
    const char* measureTime;
    const char* echoedWait;
    const char* echoedMeasure;
  } cases[] = {
      {"both times", "300", "60", "300", "60"},
      {"no times", nullptr, nullptr, "0", "0"},
      {"negative times", "-1", "-60", "-1", "-60"},
      {"no numbers", "12abc", "soon", "0", "0"},
      {"beyond the range", "2147483648", "1e3", "0", "0"},
  };
  for (const Case& c : cases) {
    received_.clear();
    blocker_.calls.clear();
    MessageData request(REQUEST_IDLE);
    if (c.waitTime != nullptr) request.SetString("waittime", c.waitTime);
    if (c.measureTime != nullptr) request.SetString("measuretime", c.measureTime);
    SendToHarness(request);
    ASSERT_TRUE(WaitForRecord(0x2004, 2000)) << c.name;
    const MessageData* answer = Find(0x2004);
    EXPECT_EQ(Text(answer, "status"), "0") << c.name;
    EXPECT_EQ(Text(answer, "waittime"), c.echoedWait) << c.name;
    EXPECT_EQ(Text(answer, "measuretime"), c.echoedMeasure) << c.name;
    // Only the wait time decides whether a case has numbers: if it echoes as given, nothing is
    // logged; otherwise both keys are rejected and logged, two lines in all. For "2147483648", one
    // past the largest int, the echo is 0, as it is for "1e3".
    const bool numbers = c.waitTime == nullptr || std::string(c.waitTime) == c.echoedWait;
    EXPECT_EQ(log_.Count("is not a number of seconds"), numbers ? 0 : 2) << c.name << "\n" << log_.Dump();
    log_.Clear();
    // The worker's status report reaches the controller before the answer.
    ASSERT_FALSE(received_.empty()) << c.name;
    EXPECT_EQ(received_.front().GetType(), MESSAGE_TYPE_STATUS) << c.name;
    EXPECT_EQ(Text(&received_.front(), "statusmessage"), "Idle") << c.name;
    ASSERT_EQ(blocker_.calls.size(), 2u) << c.name;
    EXPECT_TRUE(blocker_.calls[0].on) << c.name;
    EXPECT_FALSE(blocker_.calls[1].on) << c.name;
    EXPECT_TRUE(blocker_.AllOnMainThread()) << c.name;
    // Lets the harness finish before the next case sends its request.
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) << c.name;
  }
}

}  // namespace
}  // namespace harness_testing
