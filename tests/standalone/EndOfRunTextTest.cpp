#include <gtest/gtest.h>

#include "standalone/StandAloneApp.h"

namespace {

// The end of a run tells its outcome: only a run without an error completed.
TEST(EndOfRunTextTest, OnlyARunWithoutAnErrorIsCompleted) {
  const struct {
    int code;
    const char* message;
    const char* expected;
  } cases[] = {
      {0, "", "Test completed."},
      {0, "left over text", "Test completed."},
      {2012, "The user cancelled the run", "The run ended with error 2012: The user cancelled the run"},
      {3000, "3000 (input) cannot enter", "The run ended with error 3000: 3000 (input) cannot enter"},
      {-1, "", "The run ended with error -1: "},
  };
  for (const auto& test : cases)
    EXPECT_EQ(StandAloneApp::EndOfRunText(test.code, test.message), test.expected) << test.code;
}

}  // namespace
