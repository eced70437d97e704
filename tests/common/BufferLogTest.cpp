/*
 * Tests BufferLog, which keeps stamped log lines in memory and appends them to a named file. The
 * cases cover when the file is written, forced writes, the size-limit line, failed writes, and the
 * log's place in the wxLog target chain. The fixture pins the time zone to UTC so that a fixed
 * time_t gives a known stamp. It also installs a recording target before each BufferLog, so the
 * records passed on can be checked. TestBufferLog exposes AppendLine and GetBuffer so tests can
 * give lines chosen times.
 */
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/BufferLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr time_t kTime = 1700000000;
// kTime as formatted once SetUp has set TZ to UTC; every expected line starts with it.
const std::string kStamp = "2023-11-14 22:13:20";
// The line expected once the buffer reaches BufferLog::kLimit, carrying the same stamp.
const std::string kLimitLine = kStamp + ": current buffer size is greater than or equal 1048576 bytes\r\n";

class TestBufferLog : public BufferLog {
 public:
  using BufferLog::AppendLine;
  using BufferLog::GetBuffer;
};

// A previous log target that records into storage the test owns, since the
// buffer log deletes it.
class RecordingTarget : public wxLog {
 public:
  RecordingTarget(std::vector<std::string>& lines, bool& deleted) : lines_(lines), deleted_(deleted) {}
  // Lets a test see whether the buffer log deleted its previous target.
  ~RecordingTarget() override { deleted_ = true; }

 protected:
  void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
    // Only the message text is kept, without level or time.
    lines_.push_back(msg.utf8_string());
  }

 private:
  std::vector<std::string>& lines_;
  bool& deleted_;
};

class BufferLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Keeps the old zone so TearDown can restore it, or unset TZ if there was none.
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    // UTC0 makes stamps independent of the machine's zone; tzset applies it to the time functions.
    setenv("TZ", "UTC0", 1);
    tzset();
    // The replaced target is kept in outside_ so TearDown can put it back.
    outside_ = wxLog::SetActiveTarget(new RecordingTarget(previousLines_, previousDeleted_));
  }
  void TearDown() override {
    // Deletes whatever target is active at the end and restores the one from before the test;
    // deleting a null target does nothing.
    delete wxLog::SetActiveTarget(outside_);
    if (oldTz_.empty()) unsetenv("TZ");
    else setenv("TZ", oldTz_.c_str(), 1);
    tzset();
  }

  wxString Bin() const { return dir_.PathText() + "/bin/"; }
  std::string Applog() const { return dir_.ReadFile("bin/applog.txt"); }
  bool ApplogExists() const { return std::filesystem::exists(dir_.File("bin/applog.txt")); }

  testing_support::TempBenchmarkDir dir_;
  std::vector<std::string> previousLines_;
  bool previousDeleted_ = false;
  wxLog* outside_ = nullptr;
  std::string oldTz_;
};

TEST_F(BufferLogTest, WritesExactUtf8LinesAndAppends) {
  // The earlier content must survive, because the log appends rather than truncating.
  ASSERT_TRUE(dir_.WriteFile("bin/applog.txt", "earlier run\r\n"));
  auto log = std::make_unique<TestBufferLog>();
  log->SetLogFile(Bin(), "applog.txt");
  log->AppendLine(kTime, "first");
  // The percent signs and %s must be written as they stand, and the UTF-8 bytes must come out
  // unchanged.
  log->AppendLine(kTime + 1, wxString::FromUTF8("Caf\xc3\xa9 100% %s \xe2\x82\xac"));
  // Naming the file alone writes nothing; lines wait in the buffer until a flush.
  EXPECT_EQ(Applog(), "earlier run\r\n");
  EXPECT_TRUE(log->FlushToFile(Bin(), "applog.txt"));
  // A successful flush empties the buffer, so the second flush writes only the third line.
  EXPECT_TRUE(log->GetBuffer().empty());
  log->AppendLine(kTime + 2, "third");
  EXPECT_TRUE(log->FlushToFile(Bin(), "applog.txt"));
  EXPECT_EQ(Applog(), "earlier run\r\n" + kStamp + ": first\r\n" +
                          "2023-11-14 22:13:21: Caf\xc3\xa9 100% %s \xe2\x82\xac\r\n" +
                          "2023-11-14 22:13:22: third\r\n");
}

TEST_F(BufferLogTest, WritesNothingBeforeTheFileIsNamed) {
  // The working directory is the temporary folder, so a write to a default relative name would
  // show up there.
  std::filesystem::current_path(dir_.Path());
  auto log = std::make_unique<TestBufferLog>();
  // Forcing before a file is named leaves nowhere to write, so the line stays in the buffer.
  log->ForceFlush();
  log->AppendLine(kTime, "kept");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("applog.txt")));
  EXPECT_EQ(log->GetBuffer(), kStamp + ": kept\r\n");
}

TEST_F(BufferLogTest, ForcedLinesGoOutAtOnceAndNamingTheFileEndsForce) {
  auto log = std::make_unique<TestBufferLog>();
  log->SetLogFile(Bin(), "applog.txt");
  log->ForceFlush();
  log->AppendLine(kTime, "now");
  // With force on, each line reaches the file as soon as it is added.
  EXPECT_EQ(Applog(), kStamp + ": now\r\n");
  EXPECT_TRUE(log->GetBuffer().empty());
  // Naming the file again turns force off, so the next line is only buffered.
  log->SetLogFile(Bin(), "applog.txt");
  log->AppendLine(kTime, "later");
  EXPECT_EQ(Applog(), kStamp + ": now\r\n");
}

TEST_F(BufferLogTest, LineReachingTheLimitSendsBufferOutWithLimitLineLast) {
  // Each line adds the stamp, ": " and "\r\n" to its text. With a 19-character stamp, a line costs
  // 23 bytes more than its text.
  const size_t lineOverhead = kStamp.size() + 2 + 2;
  struct Case {
    const char* name;
    size_t firstLength;
    bool writtenAtFirst;
  };
  // With a text of kLimit minus the overhead, the first line is exactly kLimit bytes and triggers
  // a write. One byte less, and the buffer waits until the next line crosses the limit.
  const Case cases[] = {
      {"one character short", BufferLog::kLimit - lineOverhead - 1, false},
      {"exactly at the limit", BufferLog::kLimit - lineOverhead, true},
      {"far past the limit", BufferLog::kLimit + 10, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_.File("bin/applog.txt"));
    auto log = std::make_unique<TestBufferLog>();
    log->SetLogFile(Bin(), "applog.txt");
    const std::string big(c.firstLength, 'x');
    log->AppendLine(kTime, big);
    EXPECT_EQ(ApplogExists(), c.writtenAtFirst) << c.name;
    std::string expected = kStamp + ": " + big + "\r\n";
    if (!c.writtenAtFirst) {
      // The one-byte-short case needs this second line to reach the limit.
      log->AppendLine(kTime, "y");
      expected += kStamp + ": y\r\n";
    }
    // The limit line follows every buffered line.
    expected += kLimitLine;
    // Compared with EXPECT_TRUE so that a failure prints only the size, not both whole texts.
    EXPECT_TRUE(Applog() == expected) << c.name << ": file holds " << Applog().size() << " bytes";
    // Writing at the limit empties the buffer.
    EXPECT_TRUE(log->GetBuffer().empty()) << c.name;
  }
}

TEST_F(BufferLogTest, LinesWaitWhenTheFileCannotBeWritten) {
  struct Case {
    const char* name;
    std::string folder;
    std::function<void()> block;
    std::function<void()> repair;
  };
  const std::string later = dir_.File("later");
  const std::string applog = dir_.File("bin/applog.txt");
  // Each case blocks the write in one way and then repairs it. A missing folder is created, and a
  // folder standing where the file goes is removed.
  const Case cases[] = {
      {"folder missing", "later/", [] {}, [&] { std::filesystem::create_directory(later); }},
      {"file is a folder", "bin/", [&] { std::filesystem::create_directory(applog); },
       [&] { std::filesystem::remove(applog); }},
  };
  for (const Case& c : cases) {
    c.block();
    const wxString directory = dir_.PathText() + "/" + c.folder;
    auto log = std::make_unique<TestBufferLog>();
    log->SetLogFile(directory, "applog.txt");
    // Even forced lines stay in the buffer while the write fails.
    log->ForceFlush();
    log->AppendLine(kTime, "a");
    log->AppendLine(kTime, "b");
    // The failed flush keeps both lines, and the next flush writes them in order.
    EXPECT_FALSE(log->FlushToFile(directory, "applog.txt")) << c.name;
    c.repair();
    EXPECT_TRUE(log->FlushToFile(directory, "applog.txt")) << c.name;
    EXPECT_EQ(dir_.ReadFile(c.folder + "applog.txt"), kStamp + ": a\r\n" + kStamp + ": b\r\n") << c.name;
  }
}

TEST_F(BufferLogTest, PastTheLimitEveryLineAddsTheLimitLineUntilWritten) {
  const std::string missing = dir_.File("later/");
  auto log = std::make_unique<TestBufferLog>();
  log->SetLogFile(dir_.PathText() + "/later/", "applog.txt");
  // A text of kLimit characters makes the first line pass the limit at once, while the folder is
  // still missing.
  const std::string big(BufferLog::kLimit, 'x');
  log->AppendLine(kTime, big);
  // The write fails again, so this line and a second limit line stay in the buffer.
  log->AppendLine(kTime, "second");
  std::filesystem::create_directory(missing);
  // Now the folder exists, so this append writes everything buffered, each line followed by its
  // limit line.
  log->AppendLine(kTime, "third");
  const std::string expected = kStamp + ": " + big + "\r\n" + kLimitLine + kStamp + ": second\r\n" + kLimitLine +
                               kStamp + ": third\r\n" + kLimitLine;
  EXPECT_TRUE(dir_.ReadFile("later/applog.txt") == expected);
  EXPECT_TRUE(log->GetBuffer().empty());
}

TEST_F(BufferLogTest, ToolkitRecordsPassOnThenBufferWithoutLevel) {
  // Created with new because constructing it makes it the active target, with the recording target
  // behind it.
  auto* log = new TestBufferLog;
  log->SetLogFile(Bin(), "applog.txt");
  // The toolkit formats %s and %% before the record reaches either log.
  wxLogError("%s: disk %s", "Harness::Run", "full");
  wxLogWarning("100%% done");
  // Each record reaches the previous target at once.
  EXPECT_EQ(previousLines_, (std::vector<std::string>{"Harness::Run: disk full", "100% done"}));
  // Flushing the active log does not write the file; only FlushToFile does.
  wxLog::FlushActive();
  EXPECT_FALSE(ApplogExists());
  EXPECT_TRUE(log->FlushToFile(Bin(), "applog.txt"));
  // Stamps here come from the clock, so only their shape is matched, and no level word appears in
  // the line.
  const std::regex format(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: Harness::Run: disk full\r\n)"
                          R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: 100% done\r\n)");
  EXPECT_TRUE(std::regex_match(Applog(), format)) << Applog();

  // Deleting the active log hands the active slot back to the recording target without deleting
  // it.
  delete log;
  EXPECT_FALSE(previousDeleted_);
  wxLog* active = wxLog::SetActiveTarget(nullptr);
  EXPECT_NE(dynamic_cast<RecordingTarget*>(active), nullptr);
  wxLog::SetActiveTarget(active);
}

TEST_F(BufferLogTest, DestroyingAnInactiveLogKeepsTheActiveTarget) {
  auto* log = new TestBufferLog;
  auto* later = new wxLogStderr;
  // Replacing the log returns it, which shows that its constructor made it active.
  EXPECT_EQ(wxLog::SetActiveTarget(later), log);
  // Deleted while inactive, the log deletes the target it had kept.
  delete log;
  EXPECT_TRUE(previousDeleted_);
  EXPECT_EQ(wxLog::SetActiveTarget(nullptr), later);
  // later is no longer the active target, so the test deletes it itself.
  delete later;
}

}  // namespace
