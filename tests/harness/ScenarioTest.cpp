/*
 * Checks that Scenario turns scenario XML into header values, script sections of ScriptItems and
 * security lists, and that its hash and signature checks accept and refuse the right documents.
 * Documents are built in memory by Document, which wraps a body in a scenario root, or taken from
 * signed fixture files under SCENARIO_FIXTURE_DIR. Load takes text and Read takes a path that may
 * start with %BENCHMARK_DIR%, expanded to the TempBenchmarkDir folder; the second argument of both
 * turns the signature check on. GetNextScript walks a section, starting over when its second
 * argument is true, and a refused document leaves the Scenario with no scripts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>

#include "common/Crypto.h"
#include "common/Xml2Document.h"
#include "harness/Scenario.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::CapturingLog;
using testing_support::TempBenchmarkDir;

// The whole file as raw bytes, unchanged.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Fixture(const std::string& name) { return std::string(SCENARIO_FIXTURE_DIR) + "/" + name; }

// rootAttributes is pasted right after the root name, so it must begin with a blank.
wxString Document(const wxString& body, const wxString& rootAttributes = wxString()) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario" + rootAttributes + ">" + body + "</scenario>\n";
}

// A new Scenario holds only an empty scenario root: header values are -1 except MinIters at 1, and
// the scripts section is empty.
TEST(ScenarioTest, NewScenarioHoldsAnEmptyScenarioDocument) {
  Scenario scenario;
  ASSERT_NE(scenario.GetDocument(), nullptr);
  EXPECT_EQ(scenario.GetDocument()->GetRoot().GetName(), "scenario");
  EXPECT_EQ(scenario.GetCalibration(), -1);
  EXPECT_EQ(scenario.GetTimeout(), -1);
  EXPECT_EQ(scenario.GetOpCount(), -1);
  EXPECT_EQ(scenario.GetMinIters(), 1);
  EXPECT_EQ(scenario.GetScriptCount("scripts"), 0);
}

// Every integer element gets the same text: leading blanks and one sign are accepted, reading
// stops at the first non-digit, and no digits or no element give 0, which drops MinIters from its
// default of 1. Values past the int range clamp to INT_MAX or INT_MIN.
TEST(ScenarioTest, HeaderIntegersReadAsLeadingDigits) {
  struct Case {
    const char* text;  // content of every integer element, or null for none
    int expected;
  };
  const Case cases[] = {
      {"600", 600},     {"  42", 42},      {"-7", -7},           {"+9", 9},
      {"12abc", 12},    {"abc", 0},        {"", 0},              {nullptr, 0},
      {"1.5", 1},       {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    wxString body = "<name>Compile</name><version>1.0</version>";
    if (c.text != nullptr) {
      for (const char* element : {"timeout", "miniters", "opcount", "calibration"}) {
        body += wxString::Format("<%s>%s</%s>", element, c.text, element);
      }
    }
    Scenario scenario;
    ASSERT_TRUE(scenario.Load(Document(body), false)) << (c.text ? c.text : "(missing)");
    EXPECT_EQ(scenario.GetName(), "Compile");
    EXPECT_EQ(scenario.GetVersion(), "1.0");
    for (int value : {scenario.GetTimeout(), scenario.GetMinIters(), scenario.GetOpCount(), scenario.GetCalibration()}) {
      EXPECT_EQ(value, c.expected) << (c.text ? c.text : "(missing)");
    }
  }
}

// Sections as scenario authors write them, with and without the system's
// default namespace on the root.
const wxString kSections =
    "<initialize><idle time=\"2500\"/><script>/bin/true</script></initialize>"
    "<scripts>"
    "  <script background=\"TRUE\">%BENCHMARK_DIR%/a/first.sh</script>"
    "  <note>ignored</note>"
    "  <script background=\"true\" concurrent=\"yes\">/bin/second.sh</script>"
    "  <idle time=\"100\"/><idle time=\"2500\"/>"
    "  <script concurrent=\"true\">/bin/third</script>"
    "  <idle time=\"12ms\"/>"
    "</scripts>";

// Only the exact text "true" sets background or concurrent, so "TRUE" and "yes" leave them false.
// An idle element sets the pause of the script before it, the last of several wins, and its time
// is read as leading digits, so "12ms" gives 12. A script with no idle after it reports -1, like
// the initialize script whose idle comes first. Other elements such as note are skipped.
TEST(ScenarioTest, SectionsListScriptsFlagsAndPauses) {
  TempBenchmarkDir dir;
  // The expectations hold both without a namespace and with the default namespace on the root.
  for (const wxString& rootAttributes : {wxString(), wxString(" xmlns=\"urn:tovix:vantora2012\"")}) {
    const std::string label = rootAttributes.empty() ? "no namespace" : "default namespace";
    Scenario scenario;
    ASSERT_TRUE(scenario.Load(Document(kSections, rootAttributes), false)) << label;

    EXPECT_EQ(scenario.GetScriptCount("initialize"), 1) << label;
    EXPECT_EQ(scenario.GetScriptCount("scripts"), 3) << label;
    EXPECT_EQ(scenario.GetScriptCount("verify"), 0) << label;
    EXPECT_EQ(scenario.GetNextScript("verify", true), nullptr) << label;
    EXPECT_EQ(scenario.GetNextScript("initialize", true)->GetIdleTime(), -1) << label;

    struct Expected {
      const char* command;
      const char* baseName;
      bool background;
      bool concurrent;
      int idleTime;
    };
    const Expected expected[] = {
        {"%BENCHMARK_DIR%/a/first.sh", "first", false, false, -1},
        {"/bin/second.sh", "second", true, false, 2500},
        {"/bin/third", "third", false, true, 12},
    };
    // true starts the walk at the first script; false moves on from the last one returned.
    ScriptItem* item = scenario.GetNextScript("scripts", true);
    for (const Expected& e : expected) {
      ASSERT_NE(item, nullptr) << label << ": " << e.command;
      EXPECT_EQ(item->GetCommand(), e.command) << label;
      // The base name drops the folders and the extension.
      EXPECT_EQ(item->GetBaseName(), e.baseName) << label;
      EXPECT_EQ(item->IsBackground(), e.background) << label << ": " << e.command;
      EXPECT_EQ(item->IsConcurrent(), e.concurrent) << label << ": " << e.command;
      EXPECT_EQ(item->GetIdleTime(), e.idleTime) << label << ": " << e.command;
      item = scenario.GetNextScript("scripts", false);
    }
    EXPECT_EQ(item, nullptr) << label;
    // Past the end the walk keeps returning null.
    EXPECT_EQ(scenario.GetNextScript("scripts", false), nullptr) << label;
  }
}

// Section names are matched exactly, case and trailing blanks included: anything else counts -1
// and walks to null, and each call logs its own line.
TEST(ScenarioTest, UnknownSectionNamesAreRefusedWithALine) {
  Scenario scenario;
  ASSERT_TRUE(scenario.Load(Document(kSections), false));
  for (const char* section : {"Scripts", "", "security", "scripts "}) {
    CapturingLog log;
    EXPECT_EQ(scenario.GetScriptCount(section), -1) << section;
    EXPECT_EQ(scenario.GetNextScript(section, true), nullptr) << section;
    EXPECT_TRUE(log.Contains(wxString::Format("Scenario::GetScriptCount: invalid script section %s", section)))
        << log.Dump();
    EXPECT_TRUE(log.Contains(wxString::Format("Scenario::GetNextScript: invalid script section %s", section)))
        << log.Dump();
  }
}

// Only encrypt entries are listed, in document order and with %BENCHMARK_DIR% left as written.
TEST(ScenarioTest, SecurityListKeepsEncryptedFilesInOrder) {
  Scenario scenario;
  ASSERT_TRUE(scenario.Load(Document("<security>"
                                     "<encrypt>%BENCHMARK_DIR%/b.dat</encrypt>"
                                     "<hash sha=\"00\">x</hash><other>y</other>"
                                     "<encrypt>data\\a.exe</encrypt>"
                                     "</security>"),
                            false));
  const wxArrayString files = scenario.GetEncryptedFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "%BENCHMARK_DIR%/b.dat");
  EXPECT_EQ(files[1], "data\\a.exe");
}

TEST(ScenarioTest, CheckHashesComparesExactDigestsOfExpandedFiles) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("w/a.sh", "echo a\n"));
  ASSERT_TRUE(dir.WriteFile("w/b.dat", "bbb"));
  // Expected digests come from the same HashFile over the written files.
  const wxString hashA = HashFile(dir.PathText() + "/w/a.sh");
  const wxString hashB = HashFile(dir.PathText() + "/w/b.dat");
  struct Case {
    const char* name;
    wxString entries;
    bool expected;
  };
  // An empty or missing sha is skipped even for a missing file. Otherwise the digest must match
  // the file's exactly, so a changed case or a trailing blank fails, as does a missing file or a
  // folder. Backslashes after %BENCHMARK_DIR% still find the file. With two entries for one file
  // only the later is compared, and one mismatch fails the whole check.
  const Case cases[] = {
      {"all match", "<hash sha=\"" + hashA + "\">%BENCHMARK_DIR%/w/a.sh</hash><hash sha=\"" + hashB +
                        "\">%BENCHMARK_DIR%\\w\\b.dat</hash>",
       true},
      {"no entries", "", true},
      {"empty expected hash is skipped", "<hash sha=\"\">%BENCHMARK_DIR%/w/missing</hash>", true},
      {"missing sha attribute is skipped", "<hash>%BENCHMARK_DIR%/w/missing</hash>", true},
      {"uppercase digest", "<hash sha=\"" + hashA.Upper() + "\">%BENCHMARK_DIR%/w/a.sh</hash>", false},
      {"other file's digest", "<hash sha=\"" + hashB + "\">%BENCHMARK_DIR%/w/a.sh</hash>", false},
      {"digest with a trailing blank", "<hash sha=\"" + hashA + " \">%BENCHMARK_DIR%/w/a.sh</hash>", false},
      {"missing file", "<hash sha=\"" + hashA + "\">%BENCHMARK_DIR%/w/missing</hash>", false},
      {"folder instead of file", "<hash sha=\"" + hashA + "\">%BENCHMARK_DIR%/w</hash>", false},
      {"later entry for a name wins", "<hash sha=\"" + hashB + "\">%BENCHMARK_DIR%/w/a.sh</hash><hash sha=\"" +
                                          hashA + "\">%BENCHMARK_DIR%/w/a.sh</hash>",
       true},
      {"one bad among good ones", "<hash sha=\"" + hashA + "\">%BENCHMARK_DIR%/w/a.sh</hash><hash sha=\"" + hashA +
                                      "\">%BENCHMARK_DIR%/w/b.dat</hash>",
       false},
  };
  for (const Case& c : cases) {
    Scenario scenario;
    ASSERT_TRUE(scenario.Load(Document("<security>" + c.entries + "</security>"), false)) << c.name;
    EXPECT_EQ(scenario.CheckHashes(), c.expected) << c.name;
  }
}

TEST(ScenarioTest, LoadRefusesWhatIsNoScenarioDocument) {
  struct Case {
    const char* name;
    wxString text;
  };
  // Text that does not parse, a root other than scenario, no text, and a schema location that
  // cannot be found are all refused with the same line.
  const Case cases[] = {
      {"not XML", "scenario"},
      {"unclosed element", "<scenario><name>x</scenario>"},
      {"other root", "<results><name>x</name></results>"},
      {"empty text", ""},
      {"schema that is nowhere", Document("", " xmlns=\"urn:tovix:vantora2012\" "
                                              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                              "xsi:schemaLocation=\"urn:tovix:vantora2012 Nowhere.xsd\"")},
  };
  TempBenchmarkDir dir;
  for (const Case& c : cases) {
    Scenario scenario;
    CapturingLog log;
    EXPECT_FALSE(scenario.Load(c.text, false)) << c.name;
    EXPECT_TRUE(log.Contains("Scenario::Load: failed to load scenario XML")) << c.name << "\n" << log.Dump();
    // A refused document leaves no scripts.
    EXPECT_EQ(scenario.GetScriptCount("scripts"), 0) << c.name;
  }
}

TEST(ScenarioTest, ReadOfAMissingFileNamesItsFullPath) {
  TempBenchmarkDir dir;
  Scenario scenario;
  CapturingLog log;
  EXPECT_FALSE(scenario.Read("%BENCHMARK_DIR%/Scenarios/None.xml", false));
  // %BENCHMARK_DIR% is expanded in the logged path.
  EXPECT_TRUE(log.Contains("Scenario::Read: scenario file " + dir.PathText() + "/Scenarios/None.xml does not exist"))
      << log.Dump();
}

TEST(ScenarioTest, ReadOfAFileThatIsNoScenarioFails) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("Scenarios/Bad.xml", "<aggregation/>"));
  Scenario scenario;
  CapturingLog log;
  EXPECT_FALSE(scenario.Read("%BENCHMARK_DIR%\\Scenarios\\Bad.xml", false));
  // Backslashes in the given path appear as slashes in the logged one.
  EXPECT_TRUE(log.Contains("Scenario::Read: unable to read scenario file " + dir.PathText() + "/Scenarios/Bad.xml"))
      << log.Dump();
}

// The fixtures are signed by the build with the document-signing key.
class SignedScenarioTest : public ::testing::TestWithParam<const char*> {};

// Values both signed fixtures hold; the second script is the background one.
void ExpectCompileFixture(Scenario& scenario, const std::string& label) {
  EXPECT_EQ(scenario.GetName(), "Compile") << label;
  EXPECT_EQ(scenario.GetVersion(), "1.2") << label;
  EXPECT_EQ(scenario.GetTimeout(), 180) << label;
  EXPECT_EQ(scenario.GetMinIters(), 2) << label;
  EXPECT_EQ(scenario.GetOpCount(), 3) << label;
  EXPECT_EQ(scenario.GetCalibration(), 2300) << label;
  EXPECT_EQ(scenario.GetScriptCount("initialize"), 1) << label;
  EXPECT_EQ(scenario.GetScriptCount("scripts"), 2) << label;
  EXPECT_EQ(scenario.GetScriptCount("verify"), 1) << label;
  ScriptItem* first = scenario.GetNextScript("scripts", true);
  ASSERT_NE(first, nullptr) << label;
  EXPECT_EQ(first->GetBaseName(), "compile") << label;
  EXPECT_EQ(first->GetIdleTime(), 2500) << label;
  ScriptItem* second = scenario.GetNextScript("scripts", false);
  ASSERT_NE(second, nullptr) << label;
  EXPECT_TRUE(second->IsBackground()) << label;
}

// A signed fixture passes the check both when read from its path and when loaded from its text.
TEST_P(SignedScenarioTest, SignedFileReadsAndLoadsWithTheCheck) {
  TempBenchmarkDir dir;
  const std::string path = Fixture(GetParam());
  Scenario fromFile;
  ASSERT_TRUE(fromFile.Read(wxString::FromUTF8(path), true));
  ExpectCompileFixture(fromFile, "read");
  Scenario fromText;
  ASSERT_TRUE(fromText.Load(wxString::FromUTF8(ReadText(path)), true));
  ExpectCompileFixture(fromText, "load");
}

TEST_P(SignedScenarioTest, ChangedFileFailsTheCheckButLoadsWithoutIt) {
  TempBenchmarkDir dir;
  std::string text = ReadText(Fixture(GetParam()));
  const size_t at = text.find("<timeout>180");
  ASSERT_NE(at, std::string::npos);
  // 12 is the length of "<timeout>180"; changing 180 to 181 in the signed text breaks the
  // signature.
  text.replace(at, 12, "<timeout>181");
  ASSERT_TRUE(dir.WriteFile("Changed.xml", text));

  {
    Scenario scenario;
    CapturingLog log;
    EXPECT_FALSE(scenario.Load(wxString::FromUTF8(text), true));
    EXPECT_TRUE(log.Contains("Scenario::Load: failed to validate scenario signature")) << log.Dump();
    // After a failed check the Scenario holds no scripts.
    EXPECT_EQ(scenario.GetScriptCount("scripts"), 0);
  }
  {
    Scenario scenario;
    CapturingLog log;
    EXPECT_FALSE(scenario.Read("%BENCHMARK_DIR%/Changed.xml", true));
    EXPECT_TRUE(log.Contains("Scenario::Read: failed to validate scenario file signature")) << log.Dump();
  }
  // Debug mode takes the scenario as it stands.
  Scenario scenario;
  ASSERT_TRUE(scenario.Load(wxString::FromUTF8(text), false));
  EXPECT_EQ(scenario.GetTimeout(), 181);
}

// Every signed test runs on the plain fixture and on the namespaced one.
INSTANTIATE_TEST_SUITE_P(Fixtures, SignedScenarioTest, ::testing::Values("Scenario.xml", "ScenarioNamespaced.xml"));

TEST(ScenarioTest, UnsignedFileFailsTheCheck) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("Unsigned.xml", std::string(Document(kSections).utf8_str())));
  Scenario scenario;
  // Without a signature the checked read fails, while the unchecked read of the same file loads
  // its three scripts into the same Scenario.
  EXPECT_FALSE(scenario.Read("%BENCHMARK_DIR%/Unsigned.xml", true));
  EXPECT_TRUE(scenario.Read("%BENCHMARK_DIR%/Unsigned.xml", false));
  EXPECT_EQ(scenario.GetScriptCount("scripts"), 3);
}

}  // namespace
