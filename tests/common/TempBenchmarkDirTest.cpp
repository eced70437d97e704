#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempBenchmarkDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Without its own folder a test would work on paths below "/" (as root, in
// CI), so it must not go on at all.
TEST(TempBenchmarkDirDeathTest, NoFolderOfItsOwnStopsTheTest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::filesystem::remove_all(testing_support::TestEnvironment::Root());
        testing_support::TempBenchmarkDir dir;
      },
      "cannot create a temporary benchmark folder");
}

}  // namespace
