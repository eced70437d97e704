/*
 * Checks that a checkpoint request is answered with a response whose only entry is status "0", and
 * that the harness is no longer busy afterwards.
 */
#include <gtest/gtest.h>

#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionCheckpointTest = HarnessFixture;

TEST_F(ActionCheckpointTest, IsAnsweredWithStatusZeroAndNothingElse) {
  SendToHarness(MessageData(REQUEST_CHECKPOINT));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_CHECKPOINT))) << log_.Dump();
  const MessageData* response = Find(GetResponseId(REQUEST_CHECKPOINT));
  EXPECT_EQ(Text(response, "status"), "0");
  EXPECT_EQ(response->GetEntries().size(), 1u);
  EXPECT_FALSE(harness_->IsBusy());
}

}  // namespace
}  // namespace harness_testing
