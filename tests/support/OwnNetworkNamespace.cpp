#include "tests/support/OwnNetworkNamespace.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"

namespace testing_support {

namespace {

constexpr char kInsideVariable[] = "VANTORA_IN_OWN_NET_NAMESPACE";

}  // namespace

NamespaceRun RunCaseInOwnNetworkNamespace() {
  NamespaceRun run;
  if (std::getenv(kInsideVariable) != nullptr) {
    run.inside = true;
    return run;
  }
  if (geteuid() != 0) {
    run.skipped = "a network namespace of its own needs root";
    return run;
  }
  std::string probe;
  if (RunProgramForOutput({"unshare", "-n", "ip", "link", "set", "lo", "up"}, probe) != 0) {
    run.skipped = "no network namespace of its own could be made, or its loopback not brought up";
    return run;
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // The program and the case reach the shell as its arguments, never as
  // part of its command text.
  const std::vector<std::string> command = {
      "unshare", "-n", "sh", "-c",
      std::string("ip link set lo up && exec env ") + kInsideVariable + "=1 \"$0\" \"$1\" 2>&1",
      "/proc/" + std::to_string(getpid()) + "/exe",
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  const int status = RunProgramForOutput(command, run.output);
  run.passed = status == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos;
  return run;
}

}  // namespace testing_support
