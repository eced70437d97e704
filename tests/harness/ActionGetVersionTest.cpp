/*
 * Checks that the version answer echoes whatever the harness was set to, the empty string
 * included, with status 0.
 */
#include <gtest/gtest.h>

#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionGetVersionTest = HarnessFixture;

TEST_F(ActionGetVersionTest, AnswersTheHarnessVersion) {
  for (const char* version : {"1.0.2.128", ""}) {
    received_.clear();
    // Set before each request, so each answer reflects the version at that moment.
    harness_->SetVersion(version);
    SendToHarness(MessageData(REQUEST_GET_VERSION));
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_GET_VERSION))) << version;
    const MessageData* response = Find(GetResponseId(REQUEST_GET_VERSION));
    EXPECT_EQ(Text(response, "status"), "0") << version;
    EXPECT_EQ(Text(response, "version"), version);
  }
}

}  // namespace
}  // namespace harness_testing
