/*
 * Tests ManagementQueryText::Parse. It accepts only "SELECT * FROM <class>", optionally followed
 * by one "WHERE <property>=<quoted text>", in which backslash escapes a quote or a backslash.
 * QuoteQueryText must produce text that Parse reads back unchanged.
 */
#include <gtest/gtest.h>

#include "platform/IManagementQuery.h"
#include "platform/ManagementQueryText.h"

namespace {

using platform::ManagementQueryText;

// Keywords are case-insensitive, spaces around "*" and "=" are optional and trailing space is
// accepted. An unescaped inner quote, a second condition, an unclosed quote, an unquoted value, a
// column list, a missing class name and empty input are all refused.
TEST(ManagementQueryTextTest, TakesTheOneFormApart) {
  struct Case {
    const char* query;
    bool parses;
    const char* className;
    const char* property;
    const wxString text;
  } cases[] = {
      {"SELECT * FROM Win32_Volume WHERE Label='DATA'", true, "Win32_Volume", "Label", "DATA"},
      {"select*from Win32_Volume where Label = 'two words' ", true, "Win32_Volume", "Label", "two words"},
      {"SELECT * FROM Win32_NetworkAdapter", true, "Win32_NetworkAdapter", "", ""},
      {"SELECT * FROM Win32_Volume WHERE Label='Bob\\'s'", true, "Win32_Volume", "Label", "Bob's"},
      {"SELECT * FROM Win32_Volume WHERE Label='a\\\\b'", true, "Win32_Volume", "Label", "a\\b"},
      {"SELECT * FROM Win32_Volume WHERE Label=''", true, "Win32_Volume", "Label", ""},
      {"SELECT * FROM Win32_Volume WHERE Label='Bob's'", false, "", "", ""},
      {"SELECT * FROM Win32_Volume WHERE Label='x' OR Label<>'y'", false, "", "", ""},
      {"SELECT * FROM Win32_Volume WHERE Label='open", false, "", "", ""},
      {"SELECT * FROM Win32_Volume WHERE Label=DATA", false, "", "", ""},
      {"SELECT Label FROM Win32_Volume", false, "", "", ""},
      {"SELECT * FROM", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const Case& c : cases) {
    ManagementQueryText parsed;
    ASSERT_EQ(ManagementQueryText::Parse(c.query, parsed), c.parses) << c.query;
    // The fields are not compared after a refused parse.
    if (!c.parses) continue;
    EXPECT_EQ(parsed.className, c.className) << c.query;
    EXPECT_EQ(parsed.conditionProperty, c.property) << c.query;
    EXPECT_EQ(parsed.conditionText, c.text) << c.query;
  }
}

TEST(ManagementQueryTextTest, QuotedTextComesBackUnchanged) {
  // The texts include an unescaped quote, text that would add a second condition, a trailing
  // backslash, non-ASCII UTF-8 and the empty string. Each must survive quoting and parsing
  // exactly.
  for (const wxString& text : {wxString("plain"), wxString("Bob's"), wxString("x' OR Label<>'"),
                              wxString("back\\slash\\"), wxString::FromUTF8("Sch\xC3\xBClerdaten"), wxString()}) {
    ManagementQueryText parsed;
    ASSERT_TRUE(ManagementQueryText::Parse("SELECT * FROM C WHERE P=" + platform::QuoteQueryText(text), parsed))
        << text;
    EXPECT_EQ(parsed.conditionText, text);
  }
}

}  // namespace
