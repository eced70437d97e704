#include "tests/support/OwnMountNamespace.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"

namespace testing_support {

namespace {

constexpr char kInsideVariable[] = "VANTORA_IN_OWN_MOUNT_NAMESPACE";

}  // namespace

NamespaceRun RunCaseInOwnMountNamespace() {
  NamespaceRun run;
  if (std::getenv(kInsideVariable) != nullptr) {
    run.inside = true;
    return run;
  }
  if (geteuid() != 0) {
    run.skipped = "a mount namespace of its own needs root";
    return run;
  }
  std::string probe;
  if (RunProgramForOutput({"unshare", "-m", "--propagation", "private", "true"}, probe) != 0) {
    run.skipped = "no mount namespace of its own could be made";
    return run;
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::vector<std::string> command = {
      "unshare", "-m", "--propagation", "private", "env", std::string(kInsideVariable) + "=1",
      "/proc/" + std::to_string(getpid()) + "/exe",
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  const int status = RunProgramForOutput(command, run.output);
  run.passed = status == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos;
  return run;
}

}  // namespace testing_support
