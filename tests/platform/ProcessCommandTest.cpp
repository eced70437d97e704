/*
 * Checks that FromCommandLine splits a line into words as a shell would, honouring quotes,
 * backslashes and runs of blanks, yet leaves *, ; and | as plain text; an empty line gives no
 * arguments.
 */
#include <gtest/gtest.h>

#include "platform/ProcessCommand.h"

namespace {

TEST(ProcessCommandTest, CommandLinesSplitWithoutAShell) {
  struct Case {
    const char* line;
    std::vector<wxString> expected;
  } cases[] = {
      {"/opt/w/run.sh -a 1", {"/opt/w/run.sh", "-a", "1"}},
      {"\"/opt/my bench/run\" x", {"/opt/my bench/run", "x"}},
      {"sh -c 'a | b > c'", {"sh", "-c", "a | b > c"}},
      {"tool a\\ b *.txt;rm", {"tool", "a b", "*.txt;rm"}},
      {"  spaced   out  ", {"spaced", "out"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ProcessCommand::FromCommandLine(c.line).arguments, c.expected) << c.line;
  }
}

}  // namespace
