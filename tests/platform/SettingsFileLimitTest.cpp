// The settings stores refuse a file above their size limit, by its size, and
// the limited read stops one byte past the limit where no size is told.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/LimitedFileRead.h"
#include "platform/PowerSchemeStore.h"
#include "platform/RegistryStore.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using platform::LimitedReadResult;
using platform::MAX_SETTINGS_FILE_BYTES;

TEST(SettingsFileLimitTest, ReadsWholeFilesUpToTheLimitOnly) {
  testing_support::TempBenchmarkDir dir;
  const std::string path = dir.File("file");
  struct Case {
    const char* name;
    uintmax_t size;
    LimitedReadResult result;
  };
  const Case cases[] = {
      {"empty", 0, LimitedReadResult::kRead},
      {"at the limit", 100, LimitedReadResult::kRead},
      {"one byte more", 101, LimitedReadResult::kTooLarge},
      {"a terabyte", uintmax_t{1} << 40, LimitedReadResult::kTooLarge},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc).close();
    fs::resize_file(path, c.size);
    std::string content = "old";
    EXPECT_EQ(c.result, platform::ReadFileLimited(path, 100, content)) << c.name;
    EXPECT_EQ(c.result == LimitedReadResult::kRead ? c.size : 0u, content.size()) << c.name;
  }
  std::string content;
  EXPECT_EQ(LimitedReadResult::kMissing, platform::ReadFileLimited(dir.File("none"), 100, content));
  // A file that tells no size: the kernel's own, read until the limit.
  EXPECT_EQ(LimitedReadResult::kRead, platform::ReadFileLimited("/proc/self/status", 1 << 20, content));
  EXPECT_FALSE(content.empty());
  EXPECT_EQ(LimitedReadResult::kTooLarge, platform::ReadFileLimited("/proc/self/status", 10, content));
  EXPECT_TRUE(content.empty());
}

TEST(SettingsFileLimitTest, StoresRefuseAFileAboveTheLimit) {
  testing_support::TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("registry", "[HKEY_CURRENT_USER\\Software\\Test]\n\"Number\"=dword:00000001\n"));
  ASSERT_TRUE(dir.WriteFile("power/powerschemes", ""));
  fs::resize_file(dir.File("registry"), MAX_SETTINGS_FILE_BYTES + 1);
  fs::resize_file(dir.File("power/powerschemes"), MAX_SETTINGS_FILE_BYTES + 1);
  testing_support::CapturingLog log;
  platform::RegistryStore registry(dir.File("root"), dir.File("registry"));
  uint32_t number = 0;
  EXPECT_FALSE(registry.ReadNumber("HKEY_CURRENT_USER\\Software\\Test", "Number", number));
  EXPECT_TRUE(log.Contains("registry' is larger than the 1048576 bytes a settings file may have")) << log.Dump();
  platform::PowerSchemeStore power(dir.File("power"));
  std::string scheme;
  EXPECT_FALSE(power.GetActiveScheme(scheme));
  EXPECT_TRUE(log.Contains("powerschemes' is larger than the 1048576 bytes a settings file may have")) << log.Dump();
}

}  // namespace

namespace {

// System files (/proc, /sys and their fixtures) are read whole within the
// settings limit: the kernel's own files, which have no size on record, are
// read; a file as large as a stray one could be reads as missing.
TEST(SettingsFileLimitTest, SystemFilesAreReadWithinTheLimit) {
  testing_support::TempBenchmarkDir dir;
  std::ofstream(dir.File("model_name")) << std::string(platform::MAX_SETTINGS_FILE_BYTES + 1, 'x');
  std::string content;
  EXPECT_TRUE(platform::ReadSystemFile("/proc/self/stat", content));
  EXPECT_FALSE(content.empty());
  EXPECT_FALSE(platform::ReadSystemFile(dir.File("model_name"), content));
  EXPECT_FALSE(platform::ReadSystemFile(dir.File("missing"), content));
}

}  // namespace
