/*
 * Tests cover path expansion, string splitting and joining, escaping text for the log, and the
 * recognition of numeric host spellings. ExpandPath takes an EnvLookup, and FakeEnvironment
 * supplies one backed by a map that counts its calls, so tests can check both the results and how
 * many look-ups an expansion makes. ExpandFileName, ExpandedFileExists and the one-argument
 * ExpandPath use the process environment, where a TempBenchmarkDir makes %BENCHMARK_DIR% expand to
 * its own folder.
 */
#include <map>

#include <gtest/gtest.h>
#include <wx/utils.h>

#include "common/Utils.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// An environment of our own, counting the look-ups made.
struct FakeEnvironment {
  std::map<wxString, wxString> variables;
  int lookups = 0;

  // The lookup captures this, so the environment must outlive it. Every call counts, including
  // names that are not found.
  EnvLookup Lookup() {
    return [this](const wxString& name, wxString* value) {
      ++lookups;
      auto it = variables.find(name);
      if (it == variables.end()) return false;
      *value = it->second;
      return true;
    };
  }
};

FakeEnvironment MakeEnvironment() {
  FakeEnvironment env;
  // SELF and DOUBLING refer to themselves and grow when expanded. SAME expands to its own
  // reference, and PERCENT holds a "%" that could pair with a later one.
  env.variables = {
      {"BENCHMARK_DIR", "C:\\Bench"}, {"HOME", "/home/u"},  {"EMPTY", ""},
      {"NESTED", "%BENCHMARK_DIR%/x"}, {"PERCENT", "50%"}, {"SELF", "%SELF%a"},
      {"DOUBLING", "%DOUBLING%%DOUBLING%"}, {"SAME", "%SAME%"},
  };
  return env;
}

struct ExpandCase {
  const char* name;
  wxString text;
  wxString expected;
};

TEST(UtilsTest, ExpandPathFollowsTheExpansionRule) {
  // Rules shown by these cases: a known %NAME% is replaced by its value, an unknown name leaves it
  // and everything after it as they are, and values are never scanned again. For example
  // "%PERCENT%/%HOME%" gives "50%" + "/" + "/home/u".
  const ExpandCase cases[] = {
      {"one reference", "%BENCHMARK_DIR%/bin/harstate.xml", "C:\\Bench/bin/harstate.xml"},
      {"no percent", "plain/path.xml", "plain/path.xml"},
      {"trailing percent", "bin/50%", "bin/50%"},
      {"two percents in a row", "a%%b", "a%%b"},
      {"unknown name stops everything after it", "%UNSET%/%BENCHMARK_DIR%", "%UNSET%/%BENCHMARK_DIR%"},
      {"names are case-sensitive", "%benchmark_dir%/bin", "%benchmark_dir%/bin"},
      {"empty value exists", "%EMPTY%x", "x"},
      {"adjacent references", "%BENCHMARK_DIR%%HOME%", "C:\\Bench/home/u"},
      {"value holding a reference is not expanded again", "%NESTED%/y", "%BENCHMARK_DIR%/x/y"},
      {"value with percent leaves the next reference alone", "%PERCENT%/%HOME%", "50%//home/u"},
      {"value with percent before a name", "%PERCENT%HOME%", "50%HOME%"},
      {"reference without closing percent", "abc%HOME", "abc%HOME"},
      {"value that is its own reference", "%SAME%/z", "%SAME%/z"},
      {"empty text", "", ""},
  };
  for (const ExpandCase& c : cases) {
    // A fresh environment per case keeps the look-up count from carrying over.
    FakeEnvironment env = MakeEnvironment();
    EXPECT_EQ(ExpandPath(c.text, env.Lookup()), c.expected) << c.name;
  }
}

TEST(UtilsTest, ExpandPathReplacesRepeatedReferenceInOnePass) {
  FakeEnvironment env = MakeEnvironment();
  EXPECT_EQ(ExpandPath("%HOME%:%HOME%/b", env.Lookup()), "/home/u:/home/u/b");
  // Both references are replaced after a single look-up, so each name is looked up once per
  // expansion.
  EXPECT_EQ(env.lookups, 1);
}

TEST(UtilsTest, ExpandPathOfGrowingReferenceEnds) {
  for (const char* text : {"%SELF%", "%DOUBLING%", "x%SELF%y%DOUBLING%"}) {
    FakeEnvironment env = MakeEnvironment();
    const wxString result = ExpandPath(text, env.Lookup());
    // Self-growing references must still end; the test accepts at most 65536 characters and 64
    // look-ups.
    EXPECT_LE(result.length(), 65536u) << text;
    EXPECT_LE(env.lookups, 64) << text;
  }
}

TEST(UtilsTest, ExpandFileNameUsesTheProcessEnvironmentAndSlashes) {
  testing_support::TempBenchmarkDir dir;
  // ExpandFileName turns backslashes into slashes, while the ExpandPath call below keeps them.
  EXPECT_EQ(ExpandFileName("%BENCHMARK_DIR%\\bin\\applog.txt"), dir.PathText() + "/bin/applog.txt");
  EXPECT_EQ(ExpandFileName("data\\b.dll"), "data/b.dll");
  EXPECT_EQ(ExpandPath("%BENCHMARK_DIR%\\bin"), dir.PathText() + "\\bin");
}

// What an expansion put in is a name: a folder or project name holding
// references or "\\" comes back as it is, once expanded and after.
TEST(UtilsTest, ExpandFileNameTakesValuesAndExpandedPathsAsNames) {
  testing_support::TempBenchmarkDir dir;
  // The folder name itself holds a reference and a backslash. The tests expect it to come back
  // literally after expansion instead of being expanded or converted.
  const wxString folder = wxString::FromUTF8(dir.File("a%VANTORA_NAME%b\\c"));
  ASSERT_TRUE(wxSetEnv("BENCHMARK_DIR", folder));
  ASSERT_TRUE(wxSetEnv("VANTORA_NAME", "n"));
  EXPECT_EQ(ExpandFileName("%BENCHMARK_DIR%\\Results\\x.fdr"), folder + "/Results/x.fdr");
  EXPECT_EQ(ExpandPath("%BENCHMARK_DIR%/bin/%VANTORA_NAME%"), folder + "/bin/n");
  const wxString expanded = folder + "/Results/%VANTORA_NAME%-1/%VANTORA_NAME%.fdr";
  EXPECT_EQ(ExpandFileName(expanded), expanded);
  // Unset so that later tests do not see the variable.
  wxUnsetEnv("VANTORA_NAME");
}

TEST(UtilsTest, ExpandedFileExistsOnlyForFiles) {
  testing_support::TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("Config/Vantora2012.agt", "<x/>"));
  EXPECT_TRUE(ExpandedFileExists("%BENCHMARK_DIR%\\Config\\Vantora2012.agt"));
  EXPECT_TRUE(ExpandedFileExists("%BENCHMARK_DIR%/Config/Vantora2012.agt"));
  EXPECT_FALSE(ExpandedFileExists("%BENCHMARK_DIR%/Config/missing.agt"));
  // A folder that exists still gives false; only files count.
  EXPECT_FALSE(ExpandedFileExists("%BENCHMARK_DIR%/bin"));
}

struct SplitCase {
  const char* name;
  wxString text;
  wxString delimiters;
  std::vector<wxString> expected;
};

TEST(UtilsTest, SplitStringKeepsInnerEmptyPiecesOnly) {
  // Cases: a single trailing empty piece is dropped, leading and inner ones are kept, and "a,,"
  // keeps one empty piece. With white-space delimiters every empty piece is dropped.
  const SplitCase cases[] = {
      {"inner empty piece", "a,,b", ",", {"a", "", "b"}},
      {"trailing delimiter", "a,b,", ",", {"a", "b"}},
      {"lone delimiter", ",", ",", {""}},
      {"empty text", "", ",", {}},
      {"leading delimiter", ",a", ",", {"", "a"}},
      {"two trailing delimiters", "a,,", ",", {"a", ""}},
      {"group ids", "3D,OP", ",", {"3D", "OP"}},
      {"several delimiters", "a;b,c", ",;", {"a", "b", "c"}},
      {"no delimiter present", "abc", ",", {"abc"}},
      {"white space drops empties", "  a \t b\n", " \t\n", {"a", "b"}},
      {"default white space", " a  b ", " \t\r\n", {"a", "b"}},
      {"only white space", "   ", " ", {}},
      {"blank and tab", "x.xsd\tschema", " \t", {"x.xsd", "schema"}},
  };
  for (const SplitCase& c : cases) {
    const wxArrayString pieces = SplitString(c.text, c.delimiters);
    EXPECT_EQ(std::vector<wxString>(pieces.begin(), pieces.end()), c.expected) << c.name;
  }
}

TEST(UtilsTest, JoinLinesEndsEveryLine) {
  wxArrayString lines;
  // An empty array gives an empty string, and every line, even an empty one, is followed by "\n".
  EXPECT_EQ(JoinLines(lines), "");
  lines.Add("a");
  lines.Add("b");
  EXPECT_EQ(JoinLines(lines), "a\nb\n");
  lines.Add("");
  EXPECT_EQ(JoinLines(lines), "a\nb\n\n");
}

TEST(UtilsTest, ShownInLogEscapesWhatWouldBreakTheLine) {
  const struct {
    const char* name;
    wxString text;
    size_t most;
    wxString shown;
  } cases[] = {
      {"plain", "scripts", 64, "scripts"},
      {"line break and carriage return", "a\r\n07:00:00: FORGED", 64, "a\\r\\n07:00:00: FORGED"},
      {"tab and escape", wxString("\t\x1b[2J"), 64, "\\t\\x1B[2J"},
      {"nul and delete", wxString("a\0b\x7f", 4), 64, "a\\x00b\\x7F"},
      {"C1 control and line separator", wxString(L"\x85\x2028"), 64, "\\x85\\u2028"},
      {"letters outside ASCII stay", wxString::FromUTF8("caf\xc3\xa9 \xe2\x82\xac"), 64,
       wxString::FromUTF8("caf\xc3\xa9 \xe2\x82\xac")},
      {"cut before escaping", "abc\ndef", 4, "abc\\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownInLog(c.text, c.most), c.shown) << c.name;
}

TEST(UtilsTest, DottedAddressesArePlainDecimal) {
  const struct {
    const char* text;
    bool dotted;
  } cases[] = {
      {"127.0.0.1", true},   {"0.0.0.0", true},     {"255.255.255.255", true}, {"10.0.100.9", true},
      {"01.002.3.4", false}, {"0127.0.0.1", false}, {"10.00.1.1", false},      {"127.1", false},
      {"256.1.1.1", false},  {"1.2.3.4.5", false},  {"1.2.3.", false},         {"127.0.0.1\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDottedIpv4Address(c.text), c.dotted) << c.text;
}

// Every spelling the C library's address parsers read as a number counts as
// one, so it can never be looked up as a name; a name with one part of
// anything else stays a name, however much of it looks like digits.
TEST(UtilsTest, NumericHostSpellingsAreToldFromNames) {
  const struct {
    const char* name;
    const char* text;
    bool numeric;
  } cases[] = {
      {"plain dotted", "127.0.0.1", true},
      {"hexadecimal first part", "0x7f.0.0.1", true},
      {"one hexadecimal number", "0x7f000001", true},
      {"hexadecimal, shortened", "0x7f.1", true},
      {"upper-case prefix and digits", "0X7F.0XA.0.1", true},
      {"octal parts", "0177.0.0.01", true},
      {"shortened", "127.1", true},
      {"one decimal number", "2130706433", true},
      {"trailing dot", "127.0.0.1.", true},
      {"five parts", "1.2.3.4.5", true},
      {"empty part", "127..1", true},
      {"prefix without digits", "0x.0x", true},
      {"dots alone", ".", true},
      {"host name", "localhost", false},
      {"hexadecimal letters without prefix", "cafe", false},
      {"hexadecimal-looking labels", "add.bad.cafe", false},
      {"digits then a name", "127.0.0.1.example", false},
      {"prefix before a non-digit", "0x7g.1", false},
      {"exponent", "1e3", false},
      {"blank after the address", "127.0.0.1 x", false},
      {"sign", "+127.0.0.1", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumericHostSpelling(c.text), c.numeric) << c.name << ": " << c.text;
}

}  // namespace
