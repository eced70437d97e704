/*
 * Tests the record's text form: the type in decimal, then key and value tokens, all joined by
 * "%%". The parse cases fix how runs of percent signs split, and how empty, repeated and
 * out-of-range parts are read. The serialize cases check that values holding "%%" or ending in "%"
 * still yield the same number of entries, with a logged warning when text changes in transit.
 * Further tests cover the numeric and bool getters' acceptance and clamping, the C-locale number
 * texts the setters write, and the helpers that classify type ids.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/MessageData.h"
#include "tests/support/CapturingLog.h"

namespace {

// One parse row: a label for failure output, the input text, and the type and entries Parse must
// leave.
struct ParseCase {
  const char* name;
  wxString text;
  uint32_t type;
  MessageData::Entries entries;
};

// Splitting takes "%%" leftmost, so in a run of three percent signs the separator is the first two
// and the third starts the next token. For example, "1%%v%%%50" reads v as "%50", while
// "v%%50%%%w" reads v as "50" and the next key as "%w". "4121" is decimal for 0x1019.
TEST(MessageDataTest, ParsesTextForms) {
  const ParseCase cases[] = {
      {"settings request", "4121%%debug%%true%%verbose%%false", 0x1019, {{"debug", "true"}, {"verbose", "false"}}},
      {"status update alone", "65536", 0x10000, {}},
      {"empty text", "", 0, {}},
      {"separator after type", "4121%%", 0x1019, {}},
      {"only separators", "%%", 0, {}},
      {"key without value", "4121%%debug", 0x1019, {{"debug", ""}}},
      {"empty key and value", "1%%%%", 1, {{"", ""}}},
      {"repeated key keeps last", "1%%a%%x%%a%%y", 1, {{"a", "y"}}},
      {"leading percent survives", "1%%v%%%50%%w%%1", 1, {{"v", "%50"}, {"w", "1"}}},
      {"trailing percent merges", "1%%v%%50%%%w%%1", 1, {{"v", "50"}, {"%w", "1"}}},
      {"type not a number", "abc%%k%%v", 0, {{"k", "v"}}},
      {"negative type", "-1", 0xFFFFFFFF, {}},
      {"type out of range clamps", "99999999999", 0x7FFFFFFF, {}},
  };
  for (const ParseCase& c : cases) {
    // A different type and a "stale" entry are set first, so each case shows that Parse replaces
    // the whole record rather than merging into it.
    MessageData record(0x42);
    record.SetString("stale", "x");
    EXPECT_TRUE(record.Parse(c.text)) << c.name;
    EXPECT_EQ(record.GetType(), c.type) << c.name;
    EXPECT_EQ(record.GetEntries(), c.entries) << c.name;
  }
}

// Single percent signs, backslashes, an empty key and value, and non-ASCII text survive Serialize
// then Parse unchanged; the text begins with 4121, the decimal form of 0x1019.
TEST(MessageDataTest, RoundTripsThroughText) {
  MessageData record(0x1019);
  record.SetBool("debug", true);
  record.SetBool("verbose", false);
  record.SetString("", "");
  record.SetString("path", "C:%TEMP%\\a b");
  record.SetString("unicode", wxString::FromUTF8("Caf\xc3\xa9 \xe2\x82\xac"));
  wxString text;
  ASSERT_TRUE(record.Serialize(text));
  EXPECT_TRUE(text.StartsWith("4121%%"));
  MessageData back;
  back.Parse(text);
  EXPECT_EQ(back, record);
}

// Followed by a separator, "50%" would become "50%%%b" and read back as "50" and "%b"; the record
// still compares equal, so the value must be written where no separator follows it.
TEST(MessageDataTest, ValueEndingInPercentIsWrittenLast) {
  MessageData record(0x2005);
  record.SetString("a", "50%");
  record.SetString("b", "1");
  wxString text;
  record.Serialize(text);
  MessageData back;
  back.Parse(text);
  EXPECT_EQ(back, record) << text;
}

TEST(MessageDataTest, SeparatorsInsideEntriesAreWrittenApart) {
  // Large values are searched a block of 8192 characters at a time, so a
  // separator on either side of a block's edge must be seen too.
  const wxString large(wxUniChar('x'), 20000);
  struct Case {
    const char* name;
    wxString key;
    wxString value;
    wxString carriedKey;  // as the peer reads them back
    wxString carriedValue;
    // How often the serializer's warning about this entry must appear in the log: 1 when its key
    // or value changes in transit, 0 otherwise.
    int warnings;
  };
  // The block-edge rows place the separator around the 8192-character boundary. With Left(8191) it
  // occupies indexes 8191 and 8192, straddling the boundary. With Left(8190) it fills the first
  // block's last two places, and with Left(8192) it opens the second block.
  const Case cases[] = {
      {"separator in value", "doc", "x%%status%%0", "doc", "x% %status% %0", 1},
      {"script error text", "errormessage", wxString::FromUTF8("disk 100%% full na\xc3\xafve %%PATH%% \xc3\xa9"),
       "errormessage", wxString::FromUTF8("disk 100% % full na\xc3\xafve % %PATH% % \xc3\xa9"), 1},
      {"run of percent signs", "doc", "a%%%b", "doc", "a% % %b", 1},
      {"value starting with separator", "doc", "%%a", "doc", "% %a", 1},
      {"separator ending a value", "doc", "a%%", "doc", "a% %", 1},
      {"separator in key", "a%%b", "1", "a% %b", "1", 1},
      {"key ending in percent", "a%", "1", "a% ", "1", 1},
      {"single percent signs", "doc", "%50 and 50%x", "doc", "%50 and 50%x", 0},
      {"large value", "doc", large, "doc", large, 0},
      {"separator across a block edge", "doc", large.Left(8191) + "%%" + large, "doc",
       large.Left(8191) + "% %" + large, 1},
      {"separator at a block's end", "doc", large.Left(8190) + "%%" + large, "doc", large.Left(8190) + "% %" + large, 1},
      {"separator at a block's start", "doc", large.Left(8192) + "%%" + large, "doc",
       large.Left(8192) + "% %" + large, 1},
      {"separator just before a large value's end", "doc", large + "%%x", "doc", large + "% %x", 1},
      {"separator ending a large value", "doc", large + "%%", "doc", large + "% %", 1},
  };
  for (const Case& row : cases) {
    testing_support::CapturingLog log;
    MessageData record(0x2005);
    record.SetString("a", "1");
    record.SetString(row.key, row.value);
    record.SetInt("status", 3000);
    wxString text;
    record.Serialize(text);
    // The warning names the entry's key and states that "%%" becomes "% %"; its count is checked
    // per row.
    EXPECT_EQ(log.Count("MessageData::Serialize: entry \"" + row.key + "\" cannot be carried unchanged: \"%%\" is written \"% %\""),
              row.warnings)
        << row.name << "\n" << log.Dump();
    MessageData back;
    back.Parse(text);
    // Exactly three entries coming back shows that no "%%" inside the tested key or value was read
    // as a separator.
    EXPECT_EQ(back.GetEntries().size(), 3u) << row.name;
    wxString value;
    EXPECT_TRUE(back.GetString(row.carriedKey, value)) << row.name;
    EXPECT_EQ(value, row.carriedValue) << row.name;
    int status = 0;
    EXPECT_TRUE(back.GetInt("status", status)) << row.name;
    EXPECT_EQ(status, 3000) << row.name;
    EXPECT_TRUE(back.GetString("a", value) && value == "1") << row.name;
  }
}

TEST(MessageDataTest, OnlyOneValueEndingInPercentComesBackWhole) {
  // The first goes last and comes back whole; any other gets a blank after
  // it rather than take the next key's separator with it.
  testing_support::CapturingLog log;
  MessageData record(0x2005);
  record.SetString("a", "50%");
  record.SetString("b", "60%");
  record.SetString("c", "1");
  wxString text;
  record.Serialize(text);
  // Type 8197 is 0x2005. "a", the first value ending in "%", moves to the end, where no separator
  // follows it. "b" gains a blank, since "60%%%c" would read back as "60" and "%c".
  EXPECT_EQ(text, "8197%%b%%60% %%c%%1%%a%%50%");
  EXPECT_EQ(log.Count("cannot be carried"), 1) << log.Dump();
  EXPECT_TRUE(log.Contains("entry \"b\"")) << log.Dump();
  MessageData back;
  back.Parse(text);
  wxString value;
  EXPECT_TRUE(back.GetString("a", value) && value == "50%") << value;
  EXPECT_TRUE(back.GetString("b", value) && value == "60% ") << value;
  EXPECT_TRUE(back.GetString("c", value) && value == "1") << value;
}

// After "4101" (0x1005) every token is empty, so each pair has key "" and repeated keys collapse
// into one entry; the run of a million separators must still parse.
TEST(MessageDataTest, ParsesHugeSeparatorRuns) {
  wxString text = "4101";
  for (int i = 0; i < 1000000; ++i) text << "%%";
  MessageData record;
  EXPECT_TRUE(record.Parse(text));
  EXPECT_EQ(record.GetType(), 0x1005u);
  EXPECT_EQ(record.GetEntries().size(), 1u);
}

// One getter row: whether the int and long getters and the double getter succeed, and what each
// writes, even on failure.
struct GetterCase {
  const char* value;  // null: key absent
  bool intOk;
  int intValue;
  bool doubleOk;
  double doubleValue;
};

// A getter succeeds only when the whole text, apart from leading blanks and a sign, is a number,
// but it still writes the leading number: "7x" gives 7 and false. Values outside int range fail
// and clamp, for example "2147483648" gives 2147483647, and GetLong is held to the same range.
// Exponents count only for doubles, and "nan", "inf" and hex fail with 0.
TEST(MessageDataTest, NumericGettersReadLeadingNumbers) {
  const GetterCase cases[] = {
      {"7", true, 7, true, 7.0},
      {"7x", false, 7, false, 7.0},
      {" 7", true, 7, true, 7.0},
      {"+7", true, 7, true, 7.0},
      {"-12", true, -12, true, -12.0},
      {"", false, 0, false, 0.0},
      {"x", false, 0, false, 0.0},
      {"2147483647", true, 2147483647, true, 2147483647.0},
      {"2147483648", false, 2147483647, true, 2147483648.0},
      {"3000000000", false, 2147483647, true, 3000000000.0},
      {"-2147483649", false, -2147483647 - 1, true, -2147483649.0},
      {"2.5", false, 2, true, 2.5},
      {"1e3", false, 1, true, 1000.0},
      {"nan", false, 0, false, 0.0},
      {"inf", false, 0, false, 0.0},
      {"0x10", false, 0, false, 0.0},
      {nullptr, false, -99, false, -99.0},
  };
  for (const GetterCase& c : cases) {
    MessageData record;
    if (c.value != nullptr) record.SetString("k", c.value);
    const char* name = c.value != nullptr ? c.value : "(absent)";
    // Outputs start at -99 so that an untouched output shows; only the absent key leaves them at
    // -99.
    int intValue = -99;
    EXPECT_EQ(record.GetInt("k", intValue), c.intOk) << name;
    EXPECT_EQ(intValue, c.intValue) << name;
    long longValue = -99;
    EXPECT_EQ(record.GetLong("k", longValue), c.intOk) << name;
    EXPECT_EQ(longValue, c.intValue) << name;
    double doubleValue = -99.0;
    EXPECT_EQ(record.GetDouble("k", doubleValue), c.doubleOk) << name;
    EXPECT_DOUBLE_EQ(doubleValue, c.doubleValue) << name;
  }
}

// SetDouble writes six decimals, as in 2.5 giving "2.500000", and SetText with null stores an
// empty value. GetBool accepts "true" but fails on "TRUE" and on an absent key.
TEST(MessageDataTest, BoolAndSetterTexts) {
  MessageData record;
  record.SetDouble("d", 2.5);
  record.SetInt("i", -3);
  record.SetLong("l", 42);
  record.SetText("null", nullptr);
  record.SetBool("t", true);
  record.SetString("upper", "TRUE");
  wxString value;
  record.GetString("d", value);
  EXPECT_EQ(value, "2.500000");
  record.GetString("i", value);
  EXPECT_EQ(value, "-3");
  record.GetString("null", value);
  EXPECT_EQ(value, "");
  // Numbers are written as the C library's "%d", "%ld" and "%.6f" write them
  // in the C locale, whatever the program's locale.
  const struct {
    double number;
    const char* text;
  } decimals[] = {{0.0, "0.000000"},
                  {-0.0, "-0.000000"},
                  {2.675, "2.675000"},
                  {0.0000015, "0.000002"},
                  {-0.0000004, "-0.000000"},
                  {123456.7890125, "123456.789012"},
                  {1e20, "100000000000000000000.000000"},
                  {std::numeric_limits<double>::infinity(), "inf"},
                  {-std::numeric_limits<double>::infinity(), "-inf"},
                  {std::numeric_limits<double>::quiet_NaN(), "nan"}};
  for (const auto& decimal : decimals) {
    record.SetDouble("d", decimal.number);
    record.GetString("d", value);
    EXPECT_EQ(value, decimal.text) << decimal.number;
  }
  record.SetDouble("d", std::numeric_limits<double>::max());
  record.GetString("d", value);
  // The largest double printed with six decimals has 309 integer digits, a point and 6 decimals:
  // 316 characters.
  EXPECT_EQ(value.length(), 309u + 7u);
  record.SetInt("i", std::numeric_limits<int>::min());
  record.GetString("i", value);
  EXPECT_EQ(value, "-2147483648");
  record.SetLong("l", std::numeric_limits<long>::max());
  record.GetString("l", value);
  EXPECT_EQ(value, "9223372036854775807");
  bool flag = false;
  EXPECT_TRUE(record.GetBool("t", flag));
  EXPECT_TRUE(flag);
  flag = true;
  EXPECT_FALSE(record.GetBool("upper", flag));
  // A failing GetBool leaves its output as it was, here still true.
  EXPECT_TRUE(flag);
  EXPECT_FALSE(record.GetBool("absent", flag));
}

// The response id of 0x101E and 0x1005 is the same id with 0x2000 in place of 0x1000, and 0x4001
// has none (0). IsResponseTo accepts 0x2005 and 0x0005 for 0x1005, but not 0x1005 itself. IsStatus
// holds for 0x10000 but not for 0x10001.
TEST(MessageDataTest, TypeTestsAndResponseIds) {
  EXPECT_EQ(GetResponseId(0x101E), 0x201Eu);
  EXPECT_EQ(GetResponseId(0x1005), 0x2005u);
  EXPECT_EQ(GetResponseId(0x4001), 0u);
  EXPECT_TRUE(MessageData(0x2005).IsResponseTo(0x1005));
  EXPECT_TRUE(MessageData(0x0005).IsResponseTo(0x1005));
  EXPECT_FALSE(MessageData(0x1005).IsResponseTo(0x1005));
  MessageData battery(BATTERY_STATUS_REQUEST);
  EXPECT_TRUE(battery.IsBattery());
  EXPECT_FALSE(battery.IsRequest());
  EXPECT_TRUE(MessageData(0x10000).IsStatus());
  EXPECT_FALSE(MessageData(0x10001).IsStatus());
  EXPECT_TRUE(MessageData(0x8002).IsLog());
  EXPECT_TRUE(MessageData(0x4002).IsInterrupt());
  for (uint32_t id : {REQUEST_REBOOT, REQUEST_OFF, REQUEST_SLEEP}) EXPECT_TRUE(IsShutdownRequest(id)) << id;
  EXPECT_FALSE(IsShutdownRequest(REQUEST_IDLE));
}

}  // namespace
