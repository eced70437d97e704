#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "standalone/RunLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A finished run's log goes into its folder: whole when nothing is there,
// in place of a copy that an end cut short made of its beginning, after an
// earlier part that such an end moved already. When it cannot be copied
// there, it stays beside itself under the run folder's name, the first free
// one.
TEST(RunLogTest, LogMovesIntoItsRunsFolderOrStaysUnderTheRunsName) {
  const struct {
    const char* name;
    const char* inFolder;  // what the run's folder holds already; null: no folder
    const char* keptBefore;  // a log kept under the run's name already; null: none
    const char* expected;  // what the log then holds, wherever it is
    const char* keptName;  // where it stays when it could not be copied
  } cases[] = {
      {"nothing there yet", "", nullptr, "first\nsecond\n", nullptr},
      {"a copy of its beginning", "first\n", nullptr, "first\nsecond\n", nullptr},
      {"an earlier part", "earlier\n", nullptr, "earlier\nfirst\nsecond\n", nullptr},
      {"no folder to copy to", nullptr, nullptr, "first\nsecond\n", "applog-Run-2012-01-17 10.00.txt"},
      {"the run's name taken", nullptr, "other\n", "first\nsecond\n", "applog-Run-2012-01-17 10.00-2.txt"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    testing_support::TempBenchmarkDir dir;
    const fs::path bin = dir.File("bin");
    const fs::path run = dir.File("Results/Run-2012-01-17 10.00");
    std::ofstream(bin / "applog.txt", std::ios::binary) << "first\nsecond\n";
    if (test.inFolder != nullptr) {
      fs::create_directories(run);
      if (*test.inFolder != '\0') std::ofstream(run / "applog.txt", std::ios::binary) << test.inFolder;
    }
    if (test.keptBefore != nullptr)
      std::ofstream(bin / "applog-Run-2012-01-17 10.00.txt", std::ios::binary) << test.keptBefore;

    const RunLog::Moved moved = RunLog::MoveIntoRunFolder(wxString::FromUTF8((bin / "applog.txt").string()),
                                                          wxString::FromUTF8(run.string() + "/"), "test");
    const fs::path where = test.keptName == nullptr ? run / "applog.txt" : bin / test.keptName;
    EXPECT_EQ(moved.inRunFolder, test.keptName == nullptr);
    EXPECT_EQ(moved.file.utf8_string(), where.string());
    EXPECT_EQ(Read(where), test.expected);
    EXPECT_FALSE(fs::exists(bin / "applog.txt"));
    if (test.keptBefore != nullptr) {
      EXPECT_EQ(Read(bin / "applog-Run-2012-01-17 10.00.txt"), test.keptBefore);
    }
  }
}

// Nothing to move: the next lines go to the run's folder directly. A log
// found before a run starts is set aside under the time it was written.
TEST(RunLogTest, MissingLogPointsAtTheFolderAndALeftoverIsSetAside) {
  testing_support::TempBenchmarkDir dir;
  const wxString log = wxString::FromUTF8(dir.File("bin/applog.txt"));
  const RunLog::Moved moved = RunLog::MoveIntoRunFolder(log, wxString::FromUTF8(dir.File("Results/Run/")), "test");
  EXPECT_TRUE(moved.inRunFolder);
  EXPECT_EQ(moved.file.utf8_string(), dir.File("Results/Run/applog.txt"));
  EXPECT_TRUE(RunLog::SetAside(log).empty()) << "nothing to set aside";

  std::ofstream(dir.File("bin/applog.txt"), std::ios::binary) << "earlier\n";
  const std::string aside = RunLog::SetAside(log).utf8_string();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(fs::path(aside).parent_path(), fs::path(dir.File("bin")));
  EXPECT_EQ(fs::path(aside).filename().string().rfind("applog-", 0), 0u) << aside;
  EXPECT_EQ(fs::path(aside).extension(), ".txt");
  EXPECT_EQ(Read(aside), "earlier\n");
  EXPECT_FALSE(fs::exists(dir.File("bin/applog.txt")));
}

}  // namespace
