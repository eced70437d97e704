#pragma once

#include <string>

namespace testing_support {

// Gives the whole test process a private temporary root: HOME, the XDG
// folders and a default BENCHMARK_DIR point below it, and machine operations
// of the real platform code are only recorded. Removed at the end.
class TestEnvironment {
 public:
  // Returns false (and says why on stderr) when the environment cannot be
  // made safe; the test main then refuses to run.
  static bool SetUp();
  static void TearDown();
  static const std::string& Root();
};

}  // namespace testing_support
