#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/KeyTable.h"
#include "common/SystemNamespace.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tools/support/SignedFileTool.h"

namespace {

using testing_support::TempBenchmarkDir;

bool Valid(const FileCheck& check) { return check.verdict == FileCheck::Verdict::kValid; }

std::string SourceDir() {
  const char* source = std::getenv("VANTORA_SOURCE_DIR");
  return source != nullptr ? source : ".";
}

// The results schema where the programs look for it.
bool InstallResultsSchema(const TempBenchmarkDir& dir) {
  std::error_code error;
  std::filesystem::copy_file(SourceDir() + "/sample/Config/Schema/Results.xsd", dir.File("Config/Schema/Results.xsd"),
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

const char kSchemaAttributes[] =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:tovix:vantora2012 "
    "Results.xsd\"";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SignedFileToolTest, SignsRootOrResultsDataInPlace) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(InstallResultsSchema(dir));
  const std::string results = std::string("<results xmlns=\"") + kSystemNamespaceUri + "\"" + kSchemaAttributes +
                              "><data><overallperformance>1.5</overallperformance></data></results>";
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
    EXPECT_FALSE(Valid(CheckFileWithRole(file, c.path, c.role))) << c.name << ": unsigned";
    ASSERT_TRUE(SignFileWithRole(file, c.path, c.role)) << c.name;
    EXPECT_TRUE(Valid(CheckFileWithRole(file, c.path, c.role))) << c.name;
    const int otherRole = c.role == KEY_DOCUMENT_SIGNING ? KEY_OLD_RESULTS : KEY_DOCUMENT_SIGNING;
    EXPECT_EQ(CheckFileWithRole(file, c.path, otherRole).verdict, FileCheck::Verdict::kSignatureNotValid)
        << c.name << ": another key";
    ASSERT_TRUE(dir.WriteFile("signed.xml", Replaced(dir.ReadFile("signed.xml"), c.from, c.to)));
    EXPECT_EQ(CheckFileWithRole(file, c.path, c.role).verdict, FileCheck::Verdict::kSignatureNotValid)
        << c.name << ": changed";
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
  EXPECT_FALSE(Valid(CheckFileWithRole(file, "", KEY_DOCUMENT_SIGNING)));
  ASSERT_TRUE(SignFileWithRole(file, "", KEY_DOCUMENT_SIGNING));
  EXPECT_TRUE(Valid(CheckFileWithRole(file, "", KEY_DOCUMENT_SIGNING)));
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

// One case of the check command: a file's text, the environment the tool
// runs with, its exit status and a text its output holds.
struct CheckCase {
  const char* name;
  std::string text;
  std::string environment;
  int status;
  std::string says;
};

// Runs `tool check` on the case's text in `dir` and expects its status and
// words; a failed check never says "signature valid". The tool's output.
std::string CheckAndExpect(TempBenchmarkDir& dir, const std::string& tool, const CheckCase& c) {
  EXPECT_TRUE(dir.WriteFile("case.fdr", c.text)) << c.name;
  const std::string output = dir.File("check.out");
  const int status =
      testing_support::RunProgram({{tool, "check", dir.File("case.fdr"), "/results/data"}, {c.environment}, output});
  const std::string said = dir.ReadFile("check.out");
  EXPECT_EQ(status, c.status) << c.name << "\n" << said;
  EXPECT_NE(said.find(c.says), std::string::npos) << c.name << "\n" << said;
  if (c.status != 0) {
    EXPECT_EQ(said.find("signature valid"), std::string::npos) << c.name << "\n" << said;
  }
  return said;
}

// The check command holds a results file to the program's rules and says why
// it refuses one: a doctored file that the program would not read is never
// "signature valid", and a schema it cannot find is named as such, never
// reported as a bad signature.
TEST(SignedFileToolTest, CheckCommandAppliesTheResultsRulesAndSaysWhy) {
  TempBenchmarkDir dir;
  TempBenchmarkDir empty;  // a BENCHMARK_DIR without schemas
  ASSERT_TRUE(InstallResultsSchema(dir));
  const char* binary = std::getenv("VANTORA_BINARY_DIR");
  ASSERT_NE(binary, nullptr);
  const std::string tool = std::string(binary) + "/tools/vantora-sign";
  const std::string benchmarkDir = "BENCHMARK_DIR=" + dir.Path();
  const std::string genuine = std::string("<results xmlns=\"") + kSystemNamespaceUri + "\"" + kSchemaAttributes +
                              "><data><projectname>Demo</projectname><overallperformance>85.00</overallperformance>"
                              "</data></results>";
  ASSERT_TRUE(dir.WriteFile("Demo.fdr", genuine));
  ASSERT_EQ(testing_support::RunProgram({{tool, "sign", dir.File("Demo.fdr"), "/results/data"}, {benchmarkDir}, ""}),
            0);
  const std::string signedText = dir.ReadFile("Demo.fdr");
  const std::string withoutSchema = Replaced(signedText, kSchemaAttributes, "");
  const std::string forgedData =
      "<data><projectname>Demo</projectname><overallperformance>9999.00</overallperformance></data>";

  const std::vector<CheckCase> cases = {
      {"as signed", signedText, benchmarkDir, 0, "signature valid"},
      {"score changed", Replaced(signedText, "85.00", "99.00"), benchmarkDir, 1, "signature not valid"},
      {"schema name removed, second data appended", Replaced(withoutSchema, "</results>", forgedData + "</results>"),
       benchmarkDir, 1, "refused: it holds 2 data elements, not one"},
      {"schema name removed, forged data before the signed one",
       Replaced(withoutSchema, "<data>", forgedData + "<data>"), benchmarkDir, 1,
       "refused: it holds 2 data elements, not one"},
      {"schema name removed, element beside data",
       Replaced(withoutSchema, "</results>", "<measurement/></results>"), benchmarkDir, 1,
       "refused: it does not satisfy the results schema Results.xsd"},
      {"no schema folder, file names the schema", signedText, "BENCHMARK_DIR=" + empty.Path(), 1,
       "refused: the schema Results.xsd it names is not found on the schema search path"},
      {"no schema folder, file names none", withoutSchema, "BENCHMARK_DIR=" + empty.Path(), 1,
       "refused: the results schema Results.xsd is not found on the schema search path"},
  };
  for (const CheckCase& c : cases) {
    const std::string said = CheckAndExpect(dir, tool, c);
    if (c.says.find("refused") != std::string::npos) {
      EXPECT_EQ(said.find("signature not valid"), std::string::npos) << c.name << "\n" << said;
    }
  }
}

// A results file checks only against the benchmark folder's own schema: a
// lenient Results.xsd in the folder the tool runs from, or beside it, never
// lets a file that the real schema refuses pass as "signature valid", and
// without BENCHMARK_DIR, or with a relative one that would name the current
// folder or one near it, the tool refuses to check at all, as the programs
// refuse to start.
TEST(SignedFileToolTest, CheckCommandTakesTheSchemaFromTheBenchmarkFolderOnly) {
  TempBenchmarkDir dir;
  TempBenchmarkDir empty;  // a BENCHMARK_DIR without schemas
  TempBenchmarkDir elsewhere;  // where the tool runs, with lenient schemas in and near it
  ASSERT_TRUE(InstallResultsSchema(dir));
  const std::string lenient = std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"") +
                              kSystemNamespaceUri +
                              "\" elementFormDefault=\"qualified\"><xs:element name=\"results\"><xs:complexType>"
                              "<xs:sequence><xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                              "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType></xs:element>"
                              "</xs:schema>";
  ASSERT_TRUE(elsewhere.WriteFile("run/Results.xsd", lenient));
  ASSERT_TRUE(elsewhere.WriteFile("Config/Schema/Results.xsd", lenient));
  ASSERT_TRUE(elsewhere.WriteFile("run/Config/Schema/Results.xsd", lenient));
  std::error_code error;
  std::filesystem::current_path(elsewhere.File("run"), error);  // `elsewhere` puts the old folder back
  ASSERT_FALSE(error) << error.message();

  const char* binary = std::getenv("VANTORA_BINARY_DIR");
  ASSERT_NE(binary, nullptr);
  const std::string tool = std::string(binary) + "/tools/vantora-sign";
  const std::string benchmarkDir = "BENCHMARK_DIR=" + dir.Path();
  ASSERT_TRUE(dir.WriteFile("Demo.fdr", std::string("<results xmlns=\"") + kSystemNamespaceUri + "\"" +
                                            kSchemaAttributes +
                                            "><data><projectname>Demo</projectname><overallperformance>85.00"
                                            "</overallperformance></data></results>"));
  ASSERT_EQ(testing_support::RunProgram({{tool, "sign", dir.File("Demo.fdr"), "/results/data"}, {benchmarkDir}, ""}),
            0);
  const std::string signedText = dir.ReadFile("Demo.fdr");
  // Outside the signed element, and refused by the real schema only.
  const std::string forged = Replaced(signedText, "<results ", "<results forged=\"1\" ");

  const std::vector<CheckCase> cases = {
      {"genuine, folder's schema", signedText, benchmarkDir, 0, "signature valid"},
      {"forged, folder's schema", forged, benchmarkDir, 1,
       "refused: it does not satisfy the schema Results.xsd it names"},
      {"forged, folder without schemas", forged, "BENCHMARK_DIR=" + empty.Path(), 1,
       "refused: the schema Results.xsd it names is not found on the schema search path " + empty.Path() +
           "/Config/Schema "},
      {"forged, no BENCHMARK_DIR", forged, "BENCHMARK_DIR=", 1, "refused: BENCHMARK_DIR is not set"},
      {"genuine, no BENCHMARK_DIR", signedText, "BENCHMARK_DIR=", 1, "refused: BENCHMARK_DIR is not set"},
      {"forged, BENCHMARK_DIR the current folder", forged, "BENCHMARK_DIR=.", 1,
       "refused: Environment variable BENCHMARK_DIR is the relative path \".\": it must name the benchmark folder by "
       "its absolute path"},
      {"forged, BENCHMARK_DIR the parent folder", forged, "BENCHMARK_DIR=..", 1,
       "refused: Environment variable BENCHMARK_DIR is the relative path \"..\""},
      {"forged, BENCHMARK_DIR through a subfolder", forged, "BENCHMARK_DIR=Config/..", 1,
       "refused: Environment variable BENCHMARK_DIR is the relative path \"Config/..\""},
      {"genuine, BENCHMARK_DIR relative to the benchmark folder", signedText,
       "BENCHMARK_DIR=" + std::filesystem::relative(dir.Path(), elsewhere.File("run")).string(), 1,
       "refused: Environment variable BENCHMARK_DIR is the relative path"},
  };
  for (const CheckCase& c : cases) CheckAndExpect(dir, tool, c);
}

}  // namespace
