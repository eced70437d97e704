#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "platform/SpaceReserve.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;

// Bytes the file system really gave the file, holes not counted.
long long AllocatedBytes(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_blocks) * 512 : -1;
}

// The reserve takes its space for real, whatever stood at its name before
// (nothing, a smaller file, a file of the size already), and its release
// gives the space back; a folder at the name is left alone and fails.
TEST(SpaceReserveTest, ReserveHoldsItsBytesUntilReleased) {
  constexpr size_t kBytes = 256 * 1024;
  const struct {
    const char* name;
    const char* before;  // "" nothing, "small", "same", "folder"
    bool reserved;
  } cases[] = {
      {"nothing there", "", true},
      {"a smaller file", "small", true},
      {"a reserve already", "same", true},
      {"a folder", "folder", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    testing_support::TempBenchmarkDir dir;
    const std::string path = dir.File("reserve");
    const std::string before = test.before;
    if (before == "small") std::ofstream(path) << "x";
    if (before == "same") {
      ASSERT_TRUE(platform::ReserveSpace(wxString::FromUTF8(path), kBytes, "test"));
    }
    if (before == "folder") fs::create_directory(path);
    EXPECT_EQ(platform::ReserveSpace(wxString::FromUTF8(path), kBytes, "test"), test.reserved);
    if (test.reserved) {
      EXPECT_EQ(fs::file_size(path), kBytes);
      EXPECT_GE(AllocatedBytes(path), static_cast<long long>(kBytes));
      EXPECT_TRUE(platform::ReleaseSpace(wxString::FromUTF8(path), "test"));
      EXPECT_FALSE(fs::exists(path));
      EXPECT_TRUE(platform::ReleaseSpace(wxString::FromUTF8(path), "test")) << "nothing left is released";
    } else {
      EXPECT_TRUE(fs::is_directory(path));
    }
  }
}

}  // namespace
