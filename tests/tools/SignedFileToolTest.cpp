#include <gtest/gtest.h>

#include <string>

#include "common/KeyTable.h"
#include "common/SystemNamespace.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tools/support/SignedFileTool.h"

namespace {

using testing_support::TempBenchmarkDir;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SignedFileToolTest, SignsRootOrResultsDataInPlace) {
  TempBenchmarkDir dir;
  const std::string results = std::string("<results xmlns=\"") + kSystemNamespaceUri +
                              "\"><data><score>1.5</score></data><sysinfo><cpu>A</cpu></sysinfo></results>";
  struct Case {
    const char* name;
    std::string content;
    wxString path;
    int role;
    std::string from;  // a change inside the signed element
    std::string to;
  };
  const Case cases[] = {
      {"scenario at the root", "<scenario><name>Office</name></scenario>", "", KEY_DOCUMENT_SIGNING, "Office",
       "Offices"},
      {"results data", results, "/results/data", KEY_DOCUMENT_SIGNING, "1.5", "2.5"},
      {"older results key", results, "/results/data", KEY_OLD_RESULTS, "1.5", "2.5"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dir.WriteFile("signed.xml", c.content));
    const wxString file = wxString::FromUTF8(dir.File("signed.xml"));
    EXPECT_FALSE(CheckFileWithRole(file, c.path, c.role)) << c.name << ": unsigned";
    ASSERT_TRUE(SignFileWithRole(file, c.path, c.role)) << c.name;
    EXPECT_TRUE(CheckFileWithRole(file, c.path, c.role)) << c.name;
    const int otherRole = c.role == KEY_DOCUMENT_SIGNING ? KEY_OLD_RESULTS : KEY_DOCUMENT_SIGNING;
    EXPECT_FALSE(CheckFileWithRole(file, c.path, otherRole)) << c.name << ": another key";
    ASSERT_TRUE(dir.WriteFile("signed.xml", Replaced(dir.ReadFile("signed.xml"), c.from, c.to)));
    EXPECT_FALSE(CheckFileWithRole(file, c.path, c.role)) << c.name << ": changed";
  }
}

// A file in UTF-16 whose signature is the digest of nothing (SHA-1 of the
// empty text) is no signed file; signed by the tool, it checks over its
// real text.
TEST(SignedFileToolTest, Utf16FileChecksOnlyOverItsWholeText) {
  TempBenchmarkDir dir;
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<state>\n  <encrypt>a.exe</encrypt>\n"
      "  <signature>da39a3ee5e6b4b0d3255bfef95601890afd80709</signature>\n</state>\n";
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  ASSERT_TRUE(dir.WriteFile("utf16.xml", bytes));
  const wxString file = wxString::FromUTF8(dir.File("utf16.xml"));
  EXPECT_FALSE(CheckFileWithRole(file, "", KEY_DOCUMENT_SIGNING));
  ASSERT_TRUE(SignFileWithRole(file, "", KEY_DOCUMENT_SIGNING));
  EXPECT_TRUE(CheckFileWithRole(file, "", KEY_DOCUMENT_SIGNING));
  const std::string signedBytes = dir.ReadFile("utf16.xml");
  EXPECT_EQ(signedBytes.substr(0, 4), std::string("\xFF\xFE<\0", 4)) << "still UTF-16";
  std::string nothing;
  for (const char c : std::string("da39a3ee")) {
    nothing += c;
    nothing += '\0';
  }
  EXPECT_EQ(signedBytes.find(nothing), std::string::npos) << "signed over the whole text";
}

TEST(SignedFileToolTest, FailsOnMissingFileOrPath) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("plain.xml", "<scenario/>"));
  EXPECT_FALSE(SignFileWithRole(wxString::FromUTF8(dir.File("missing.xml")), "", KEY_DOCUMENT_SIGNING));
  EXPECT_FALSE(SignFileWithRole(wxString::FromUTF8(dir.File("plain.xml")), "/scenario/none", KEY_DOCUMENT_SIGNING));
  EXPECT_EQ(dir.ReadFile("plain.xml"), "<scenario/>");
  EXPECT_FALSE(SignFileWithRole(wxString::FromUTF8(dir.File("plain.xml")), "", 99)) << "unknown role";
}

}  // namespace
