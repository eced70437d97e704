/*
 * Reruns the current test case as its own program inside new namespaces; an environment variable
 * set for that rerun makes the same call there return at once.
 */
#include "tests/support/OwnNamespace.h"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"

namespace testing_support {

NamespaceRun RunCaseInNamespace(const NamespaceEntry& entry) {
  NamespaceRun run;
  if (std::getenv(entry.insideVariable.c_str()) != nullptr) {
    run.inside = true;
    return run;
  }
  if (geteuid() != 0) {
    run.skipped = "namespaces of its own need root";
    return run;
  }
  std::string probe;
  std::vector<std::string> command = entry.unshare;
  // A probe runs only the setup, so a namespace that cannot be made becomes a skip, not a failure.
  command.insert(command.end(), {"sh", "-c", entry.setup});
  if (RunProgramForOutput(command, probe) != 0) {
    run.skipped = entry.notMade;
    return run;
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // The program and the case reach the shell as its arguments, never as
  // part of its command text.
  command = entry.unshare;
  command.insert(command.end(),
                 {"sh", "-c", entry.setup + " && exec env " + entry.insideVariable + "=1 \"$0\" \"$1\" 2>&1",
                  "/proc/" + std::to_string(getpid()) + "/exe",
                  std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
  const int status = RunProgramForOutput(command, run.output);
  // Exit status 0 alone could mean the filter matched nothing, so the summary must also report one
  // passed test.
  run.passed = status == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos;
  return run;
}

}  // namespace testing_support
