// Results files altered outside their signed element. The signature covers
// the first /results/data only, so whatever else the file holds must never
// be read in its place: the file is held to the results schema whatever it
// names, and a second data element is refused.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "controller/ResultsFile.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

const char kSysInfo[] = "<sysinfo><report Title=\"2012.03.23\"><hardware/></report></sysinfo>";
const char kSchemaAttributes[] =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:tovix:vantora2012 "
    "Results.xsd\"";
const char kAppendedData[] =
    "<data><projectname>Forged</projectname><sysinfo><report Title=\"forged\"/></sysinfo></data>";
// Takes anything: a schema a forger could name in place of ours.
const char kLenientSchema[] =
    "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "targetNamespace=\"urn:tovix:vantora2012\" elementFormDefault=\"qualified\">\n"
    "  <xs:element name=\"results\"><xs:complexType><xs:sequence>"
    "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType></xs:element>\n</xs:schema>\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "missing: " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ResultsFileHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(controller_test::InstallSchemas(dir_));
    ASSERT_TRUE(dir_.WriteFile("Config/Schema/Lenient.xsd", kLenientSchema));
    ResultsFile results;
    results.SetVersion("1.0.2.128");
    results.SetProjectName("Genuine");
    results.SetSysInfo(kSysInfo);
    ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/r.fdr"));
    signed_ = dir_.ReadFile("r.fdr");
    ASSERT_NE(signed_.find(kSchemaAttributes), std::string::npos) << signed_;
  }

  testing_support::TempBenchmarkDir dir_;
  std::string signed_;
};

TEST_F(ResultsFileHostileTest, NothingOutsideTheSignedDataIsRead) {
  const std::string noSchema = Replaced(signed_, kSchemaAttributes, "");
  const std::string lenient =
      Replaced(signed_, "urn:tovix:vantora2012 Results.xsd", "urn:tovix:vantora2012 Lenient.xsd");
  struct Case {
    const char* name;
    std::string text;
    bool readable;
    const char* refusal;
  };
  const Case cases[] = {
      {"as written", signed_, true, ""},
      {"no schema named", noSchema, true, ""},
      {"a lenient schema named", lenient, true, ""},
      // The schema the file names already refuses it.
      {"second data appended", Replaced(signed_, "</results>", std::string(kAppendedData) + "</results>"), false,
       "unable to read results file"},
      {"no schema named, second data appended",
       Replaced(noSchema, "</results>", std::string(kAppendedData) + "</results>"), false,
       "holds 2 data elements, not one"},
      {"forged data put before the signed one", Replaced(noSchema, "<data>", std::string(kAppendedData) + "<data>"),
       false, "holds 2 data elements, not one"},
      {"lenient schema, element beside data",
       Replaced(lenient, "</results>", "<sysinfo><report Title=\"beside\"/></sysinfo></results>"), false,
       "does not satisfy the results schema Results.xsd"},
      {"no schema named, a second sysinfo in measurement's place",
       Replaced(noSchema, "<measurement/>", "<sysinfo><report Title=\"second\"/></sysinfo><measurement/>"), false,
       "does not satisfy the results schema Results.xsd"},
      {"no schema and no namespace", Replaced(noSchema, " xmlns=\"urn:tovix:vantora2012\"", ""), false,
       "does not satisfy the results schema Results.xsd"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dir_.WriteFile("case.fdr", c.text)) << c.name;
    for (const bool verify : {true, false}) {
      ResultsFile read;
      testing_support::CapturingLog log;
      const bool readable = read.Read("%BENCHMARK_DIR%/case.fdr", verify);
      EXPECT_EQ(readable, c.readable) << c.name << ", verify " << verify << log.Dump();
      if (!c.readable) {
        EXPECT_TRUE(log.Contains(c.refusal)) << c.name << log.Dump();
        continue;
      }
      EXPECT_EQ(read.GetProjectName(), "Genuine") << c.name;
      EXPECT_TRUE(read.GetSysInfo().Contains("2012.03.23")) << c.name << ": " << read.GetSysInfo();
    }
  }
}

// Without the results schema on the search path no results file is read:
// what it names or omits is no replacement for it.
TEST(ResultsFileSchemaTest, NoResultsSchemaNoRead) {
  testing_support::TempBenchmarkDir dir;
  ASSERT_TRUE(controller_test::InstallSchemas(dir));
  ResultsFile results;
  results.SetProjectName("Genuine");
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/r.fdr"));
  const std::string written = dir.ReadFile("r.fdr");
  ASSERT_TRUE(dir.WriteFile("plain.fdr", Replaced(written, kSchemaAttributes, "")));
  std::filesystem::remove(dir.File("Config/Schema/Results.xsd"));
  ResultsFile read;
  testing_support::CapturingLog log;
  EXPECT_FALSE(read.Read("%BENCHMARK_DIR%/plain.fdr", true));
  EXPECT_TRUE(log.Contains("the results schema Results.xsd is not found on the schema search path")) << log.Dump();
}

}  // namespace
