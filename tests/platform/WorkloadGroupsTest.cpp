#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/WorkloadGroups.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::WorkloadGroups;
using testing_support::TempBenchmarkDir;

// Begin sets the run tag in our own environment; it goes with the test.
class WorkloadGroupsTest : public testing::Test {
 protected:
  ~WorkloadGroupsTest() override { ::unsetenv(WorkloadGroups::kTagVariable); }

  bool IsLink(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }

  TempBenchmarkDir dir_;
};

// The record is written at its own name, never through a symbolic link put
// there: the file the link points to keeps its content, before and after
// groups are recorded.
TEST_F(WorkloadGroupsTest, RecordNeverWritesThroughALink) {
  ASSERT_TRUE(dir_.WriteFile("elsewhere/victim", "precious\n"));
  const std::string record = dir_.File("bin/workload-groups.txt");
  std::filesystem::create_symlink(dir_.File("elsewhere/victim"), record);

  WorkloadGroups::Begin(wxString::FromUTF8(record));
  EXPECT_FALSE(IsLink(record));
  EXPECT_EQ(dir_.ReadFile("bin/workload-groups.txt").rfind("tag ", 0), 0u) << dir_.ReadFile("bin/workload-groups.txt");
  WorkloadGroups::Record(424242);
  EXPECT_NE(dir_.ReadFile("bin/workload-groups.txt").find("\n424242\n"), std::string::npos);

  // A link put in its place while the run goes on is not written through.
  std::filesystem::remove(record);
  std::filesystem::create_symlink(dir_.File("elsewhere/victim"), record);
  WorkloadGroups::Record(434343);
  EXPECT_EQ(dir_.ReadFile("elsewhere/victim"), "precious\n");
}

}  // namespace
