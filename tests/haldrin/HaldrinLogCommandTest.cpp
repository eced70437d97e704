// haldrin-log as workload scripts call it: one record from its arguments, or
// a timed command.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/KeyTable.h"
#include "common/NumberText.h"
#include "platform/haldrin/Haldrin.h"
#include "tests/haldrin/HaldrinCommand.h"
#include "tests/haldrin/HaldrinStoreFolder.h"

namespace {

// Reads the store through the library with the logger key, built in a zero-filled buffer. A -1
// from GetCount yields an empty list.
std::vector<std::string> AllRecords() {
  char key[KEY_TEXT_LENGTH + 1] = {};
  BuildKeyNarrow(KEY_LOGGER, key);
  std::vector<std::string> records;
  int count = GetCount(key);
  for (int i = 0; i < count; ++i) records.push_back(GetLog(key, i));
  return records;
}

class HaldrinLogCommandTest : public ::testing::Test {
 protected:
  haldrin_test::StoreFolder store_;
};

TEST_F(HaldrinLogCommandTest, JoinsItsArgumentsIntoOneRecord) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* record;  // nullptr: nothing recorded
  };
  // Status 2 answers no arguments or an unknown option, and 1 an empty record, which the library
  // refuses. A comma, CR or LF inside an argument becomes one space each, so "c\r\nd" turns into
  // "c  d" with two spaces, and only the joining commas separate fields.
  const Case cases[] = {
      {"measurement", {"MEASURE", "compress", "gzip", "3", "1250"}, 0, "MEASURE,compress,gzip,3,1250"},
      {"error report", {"ERROR", "s", "E42", "disk full", "while saving"}, 0, "ERROR,s,E42,disk full,while saving"},
      {"commas and line ends in a field blanked", {"ERROR", "s", "a,b", "c\r\nd", "e"}, 0, "ERROR,s,a b,c  d,e"},
      {"empty fields kept", {"MEASURE", "", "", "4", ""}, 0, "MEASURE,,,4,"},
      {"no arguments", {}, 2, nullptr},
      {"unknown option", {"--dump"}, 2, nullptr},
      {"empty record refused", {""}, 1, nullptr},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(c.status, haldrin_test::RunHaldrinLog(c.arguments)) << c.name;
    if (c.record != nullptr) expected.push_back(c.record);
    EXPECT_EQ(expected, AllRecords()) << c.name;
  }
}

TEST_F(HaldrinLogCommandTest, MeasureTimesACommandAndPassesItsStatusOn) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    bool recorded;
  };
  // The command's status is passed on, and a record is written only when it is 0. A signal gives
  // 128 plus its number, so SIGTERM (15) gives 143. A command that cannot start gives 127. A bad
  // operation id, a missing "--" or a missing command gives 2. 2147483648 is one past the largest
  // signed 32-bit value.
  const Case cases[] = {
      {"success recorded", {"--measure", "5", "s", "sort", "--", "sleep", "0.05"}, 0, true},
      {"failure passed on, nothing recorded", {"--measure", "6", "s", "op", "--", "sh", "-c", "exit 7"}, 7, false},
      {"signal as 128 plus its number", {"--measure", "6", "s", "op", "--", "sh", "-c", "kill -TERM $$"}, 143, false},
      {"command that cannot start", {"--measure", "6", "s", "op", "--", "/nonexistent/program"}, 127, false},
      {"operation id not a number", {"--measure", "6x", "s", "op", "--", "true"}, 2, false},
      {"operation id beyond 32 bits", {"--measure", "2147483648", "s", "op", "--", "true"}, 2, false},
      {"no separator", {"--measure", "6", "s", "op", "true"}, 2, false},
      {"no command", {"--measure", "6", "s", "op", "--"}, 2, false},
  };
  // The time the test saw around the timed command's run: the recorded time
  // lies between the command's own least time and this.
  std::chrono::steady_clock::duration seen{};
  for (const Case& c : cases) {
    size_t before = AllRecords().size();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c.status, haldrin_test::RunHaldrinLog(c.arguments)) << c.name;
    // Only the one recorded case sets seen, so it bounds the single record checked below.
    if (c.recorded) seen = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(before + (c.recorded ? 1 : 0), AllRecords().size()) << c.name;
  }
  std::vector<std::string> records = AllRecords();
  ASSERT_EQ(1u, records.size());
  const std::string prefix = "MEASURE,s,sort,5,";
  ASSERT_EQ(0u, records[0].rfind(prefix, 0)) << records[0];
  int32_t milliseconds = 0;
  // The text after the prefix must start with a 32-bit count of milliseconds. "sleep 0.05" makes
  // it at least 50, and it may exceed the time the test saw by at most 1 for rounding.
  ASSERT_TRUE(ParseLeadingInt32(wxString::FromUTF8(records[0].substr(prefix.size())), milliseconds)) << records[0];
  EXPECT_GE(milliseconds, 50);
  EXPECT_LE(milliseconds, std::chrono::duration_cast<std::chrono::milliseconds>(seen).count() + 1);
}

}  // namespace
