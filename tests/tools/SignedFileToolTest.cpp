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

TEST(SignedFileToolTest, FailsOnMissingFileOrPath) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("plain.xml", "<scenario/>"));
  EXPECT_FALSE(SignFileWithRole(wxString::FromUTF8(dir.File("missing.xml")), "", KEY_DOCUMENT_SIGNING));
  EXPECT_FALSE(SignFileWithRole(wxString::FromUTF8(dir.File("plain.xml")), "/scenario/none", KEY_DOCUMENT_SIGNING));
  EXPECT_EQ(dir.ReadFile("plain.xml"), "<scenario/>");
  EXPECT_FALSE(SignFileWithRole(wxString::FromUTF8(dir.File("plain.xml")), "", 99)) << "unknown role";
}

}  // namespace
