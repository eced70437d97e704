/*
 * Checks PipeCommandRunner, which runs a program given by absolute path with its arguments passed
 * unchanged. It collects the program's output up to ICommandRunner::kMaxOutput bytes and runs it
 * in the C locale. When the program cannot start, Run returns false, leaves the output empty and
 * logs the reason.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/PipeCommandRunner.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

TEST(PipeCommandRunnerTest, KeepsTheFirstBytesOfALargeOutputWithoutStalling) {
  platform::PipeCommandRunner runner;
  std::string output;
  // Far more than a pipe holds: the command ends only if the pipe is read
  // while it runs.
  ASSERT_TRUE(runner.Run({VANTORA_FAKE_WORKLOAD, "--output-bytes", "1000000"}, output));
  // The million bytes are cut to exactly kMaxOutput, so that cap must be below the count written.
  EXPECT_EQ(output.size(), platform::ICommandRunner::kMaxOutput);
}

TEST(PipeCommandRunnerTest, RunsInTheCLocaleWithItsArgumentsUnchanged) {
  testing_support::TempBenchmarkDir dir;
  const char* saved = std::getenv("LC_ALL");
  // Copied at once, because a later setenv may overwrite the text that getenv pointed to.
  const std::string previous = saved != nullptr ? saved : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  platform::PipeCommandRunner runner;
  std::string output;
  // A shell would split this name at the blanks or run the $( ) part, so the file appears under
  // this exact name only if it arrived as one argument.
  const std::string file = dir.File("locale with blanks; $(no shell)");
  ASSERT_TRUE(runner.Run({VANTORA_FAKE_WORKLOAD, "--env-file", "LC_ALL", wxString::FromUTF8(file)}, output));
  if (saved != nullptr) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(dir.ReadFile("locale with blanks; $(no shell)").substr(0, 1), "C");
}

TEST(PipeCommandRunnerTest, ACommandThatCannotStartGivesNoOutput) {
  testing_support::CapturingLog log;
  platform::PipeCommandRunner runner;
  struct Case {
    const char* name;
    std::vector<wxString> arguments;
    const char* logged;
  } cases[] = {
      {"missing program", {"/nonexistent/iw", "dev"}, "PipeCommandRunner::Run: unable to start /nonexistent/iw"},
      {"relative program", {"ping", "127.0.0.1"}, "PipeCommandRunner::Run: not a program by absolute path: ping"},
      {"nothing", {}, "PipeCommandRunner::Run: not a program by absolute path"},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that the test shows a failed Run clears it.
    std::string output = "stale";
    EXPECT_FALSE(runner.Run(c.arguments, output)) << c.name;
    EXPECT_EQ(output, "") << c.name;
    EXPECT_TRUE(log.Contains(c.logged)) << c.name << "\n" << log.Dump();
  }
}

}  // namespace
