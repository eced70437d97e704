#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"

// The toolkit reads the display scale (GDK_DPI_SCALE) once, when it opens
// the display: a case that looks at the windows at several scales runs
// again in a test program of its own for each one, on the same X server.
namespace display_scale {

inline constexpr char kVariable[] = "VANTORA_TEST_DISPLAY_SCALE";

// The scales a person may set, from none to double size.
inline const std::vector<std::string>& Scales() {
  static const std::vector<std::string> scales{"1", "1.5", "2"};
  return scales;
}

// Whether this run is one of those, at the scale the outer run set.
inline bool IsInside() { return std::getenv(kVariable) != nullptr; }
inline std::string Current() { return IsInside() ? std::getenv(kVariable) : std::string(); }

// Runs the current case again once per scale of `scales` and expects each
// run to pass; its output goes into the message of a failed one.
inline void RunCaseAtScales(const std::vector<std::string>& scales = Scales()) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  for (const std::string& scale : scales) {
    std::string output;
    const int status = testing_support::RunProgramForOutput(
        {"env", "GDK_DPI_SCALE=" + scale, std::string(kVariable) + "=" + scale,
         "/proc/" + std::to_string(getpid()) + "/exe",
         std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
        output);
    EXPECT_TRUE(status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos)
        << "at display scale " << scale << ":\n" << output;
  }
}

}  // namespace display_scale
