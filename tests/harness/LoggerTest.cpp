// Binding the logging library, and records that scripts write through
// haldrin-log read back through the real library.
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <gtest/gtest.h>

#include "harness/Logger.h"
#include "tests/haldrin/HaldrinCommand.h"
#include "tests/haldrin/HaldrinStoreFolder.h"
#include "tests/support/CapturingLog.h"

namespace {

// UTF-8 bytes of each record, so records compare against byte literals.
std::vector<std::string> Texts(const wxArrayString& records) {
  std::vector<std::string> texts;
  for (const wxString& record : records) texts.push_back(std::string(record.utf8_str()));
  return texts;
}

// A fresh store folder for each test; Benchmark() gives paths inside it.
class LoggerTest : public ::testing::Test {
 protected:
  haldrin_test::StoreFolder store_;
};

TEST_F(LoggerTest, IsLoadedOnlyWithALibraryThatAcceptsTheKey) {
  const std::string missing = store_.Benchmark().File("Haldrin.so");
  struct Case {
    const char* name;
    std::string path;
    bool loaded;
    const char* line;
  };
  // Each row names the one line IsLoaded must log; the variant libraries lacking GetCount or
  // holding a refused key come from build-time path macros.
  const Case cases[] = {
      {"no library", missing, false, "Logger::IsLoaded: failed to load Logger library"},
      {"not a library", store_.Benchmark().File("bin"), false, "Logger::IsLoaded: failed to load Logger library"},
      {"no GetCount", HALDRIN_WITHOUT_GETCOUNT_LIBRARY_PATH, false,
       "Logger::IsLoaded: could not find GetCount symbol in Logger library"},
      {"key refused", HALDRIN_WRONG_KEY_LIBRARY_PATH, false, "Logger::IsLoaded: invalid Logger library key"},
      {"the real library", HALDRIN_LIBRARY_PATH, true, nullptr},
  };
  // A new capture and Logger per row keep each row's lines apart.
  for (const Case& c : cases) {
    testing_support::CapturingLog log;
    Logger logger(wxString::FromUTF8(c.path));
    EXPECT_EQ(c.loaded, logger.IsLoaded()) << c.name;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Contains(c.line)) << c.name << "\n" << log.Dump();
    }
    // Only the verdict is logged: no toolkit error reaches the controller.
    for (const auto& line : log.Lines()) EXPECT_GT(line.level, wxLOG_Warning) << c.name << ": " << line.text;
  }
}

TEST_F(LoggerTest, GetLogArrayIsEmptyWhenTheLibraryCannotBeUsed) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<const char*> lines;
  };
  // A failed load or a refused key logs IsLoaded's verdict and then GetLogArray's own failure; a
  // library lacking only GetLog passes IsLoaded and logs just the missing symbol.
  const Case cases[] = {
      {"no library",
       store_.Benchmark().File("Haldrin.so"),
       {"Logger::IsLoaded: failed to load Logger library", "Logger::GetLogArray: failed to load Logger library"}},
      {"key refused",
       HALDRIN_WRONG_KEY_LIBRARY_PATH,
       {"Logger::IsLoaded: invalid Logger library key", "Logger::GetLogArray: failed to load Logger library"}},
      {"no GetLog", HALDRIN_WITHOUT_GETLOG_LIBRARY_PATH,
       {"Logger::GetLogArray: could not find GetLog symbol in Logger library"}},
  };
  for (const Case& c : cases) {
    testing_support::CapturingLog log;
    Logger logger(wxString::FromUTF8(c.path));
    // The empty filter asks for every record, and none come back.
    EXPECT_TRUE(logger.GetLogArray("").empty()) << c.name;
    for (const char* line : c.lines) EXPECT_TRUE(log.Contains(line)) << c.name << ": " << line << "\n" << log.Dump();
  }
}

TEST_F(LoggerTest, ReadsBackWhatConcurrentScriptsRecorded) {
  Logger logger(HALDRIN_LIBRARY_PATH);
  ASSERT_TRUE(logger.IsLoaded());

  // A background script and foreground operations record at the same time.
  std::vector<std::unique_ptr<testing_support::ChildProgram>> scripts;
  // All five scripts start before any is waited on, so each writes its record while the others
  // run.
  for (int operation = 1; operation <= 4; ++operation)
    scripts.push_back(haldrin_test::StartHaldrinLog(
        {"--measure", std::to_string(operation), "compress", "op" + std::to_string(operation), "--", "true"}));
  scripts.push_back(haldrin_test::StartHaldrinLog({"INFO", "background", "started"}));
  for (const auto& script : scripts) EXPECT_EQ(0, haldrin_test::WaitForHaldrinLog(script.get()));
  // The two errors are written one after the other, once the started scripts have finished.
  ASSERT_EQ(0, haldrin_test::RunHaldrinLog({"ERROR", "compress", "E7", "caf\xc3\xa9", "disk full"}));
  ASSERT_EQ(0, haldrin_test::RunHaldrinLog({"ERROR", "compress", "E8", "\xe9t\xe9", "latin-1"}));

  // 4 MEASURE + 1 INFO + 2 ERROR = 7 records for the empty filter.
  EXPECT_EQ(7u, logger.GetLogArray("").size());
  EXPECT_EQ(4u, logger.GetLogArray("MEASURE").size());
  EXPECT_EQ((std::vector<std::string>{"INFO,background,started"}), Texts(logger.GetLogArray("INFO")));
  // The record written with bytes that are no UTF-8 is expected back in UTF-8 form, next to the
  // one written as UTF-8.
  EXPECT_EQ((std::vector<std::string>{"ERROR,compress,E7,caf\xc3\xa9,disk full",
                                      "ERROR,compress,E8,\xc3\xa9t\xc3\xa9,latin-1"}),
            Texts(logger.GetLogArray("ERROR")));
  // A filter holding more than the kind matches none of the measured records.
  EXPECT_TRUE(logger.GetLogArray("MEASURE,compress").empty());
  // Commands that end at once may all take 0 ms: then the score is 0.0.
  EXPECT_GE(logger.GenerateScore(1000, 4, false), 0.0);
}

TEST_F(LoggerTest, EachScenarioRequestStartsWithAnEmptyStore) {
  ASSERT_EQ(0, haldrin_test::RunHaldrinLog({"MEASURE", "earlier", "op", "1", "100"}));
  {
    Logger running(HALDRIN_LIBRARY_PATH);
    // The record written before this Logger was built is not seen.
    EXPECT_TRUE(running.GetLogArray("").empty()) << "an earlier scenario's records are gone";
    ASSERT_EQ(0, haldrin_test::RunHaldrinLog({"MEASURE", "current", "op", "1", "100"}));
    {
      // A request refused while the scenario runs builds its own Logger.
      Logger refused(HALDRIN_LIBRARY_PATH);
    }
    // Building and dropping a second Logger while the first lives leaves the current record in
    // place.
    EXPECT_EQ((std::vector<std::string>{"MEASURE,current,op,1,100"}), Texts(running.GetLogArray("")));
    // One operation of 100: 1000 × 100 / 100 = 1000.00.
    EXPECT_DOUBLE_EQ(1000.0, running.GenerateScore(1000, 1, false));
  }
  Logger next(HALDRIN_LIBRARY_PATH);
  // Once the first Logger is gone, a new one sees no records.
  EXPECT_TRUE(next.GetLogArray("").empty());
}

TEST_F(LoggerTest, LooksForTheLibraryInTheProgramFolder) {
  wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  // The default path names the library file in the executable's folder and is absolute.
  EXPECT_EQ(wxFileName(program.GetPath(), "Haldrin.so").GetFullPath(), Logger::DefaultLibraryPath());
  EXPECT_TRUE(wxFileName(Logger::DefaultLibraryPath()).IsAbsolute());
}

}  // namespace
