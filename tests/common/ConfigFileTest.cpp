/*
 * Tests how ConfigFile loads, reads, signs, checks and saves XML documents, using a temporary
 * benchmark folder for files and a captured log for the error lines. A ConfigFile takes its
 * document from Load (text) or Read (a path that may hold %BENCHMARK_DIR%). Sign, CheckSig and
 * Save then act on that document. When no document was loaded, every later call fails and no file
 * is written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/ConfigFile.h"
#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::CapturingLog;
using testing_support::TempBenchmarkDir;

// A small valid document whose root is "state", the root name the tests pass to Load and Read.
const wxString kState = "<state><files><file>a.exe</file></files></state>";

// Lists the bare names of a folder's direct entries, not recursing, so a test can see a stray
// temporary file. directory_iterator throws if the folder is missing, so the folder must exist.
std::set<std::string> FileNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A default-constructed ConfigFile already holds an empty config document, so Parse and Serialize
// succeed without any Load.
TEST(ConfigFileTest, NewFileHoldsAnEmptyConfigDocument) {
  ConfigFile file;
  ASSERT_NE(file.GetDocument(), nullptr);
  EXPECT_EQ(file.GetDocument()->ToString(true), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config/>\n");
  EXPECT_TRUE(file.Parse());
  EXPECT_TRUE(file.Serialize());
}

TEST(ConfigFileTest, LoadRejectsWhatIsNotTheExpectedDocument) {
  struct Case {
    const char* name;
    wxString text;
    wxString rootName;
    const char* logged;
  };
  // Each case pairs an input with the log line it must produce. A root that is present but named
  // differently gives the "type" line, and the name comparison is case-sensitive. Text that does
  // not parse, or whose schema location cannot be found, gives the "document" line.
  const Case cases[] = {
      {"wrong root", "<results><data/></results>", "scenario", "ConfigFile::Load: invalid config file type"},
      {"root name differs in case", "<Scenario/>", "scenario", "ConfigFile::Load: invalid config file type"},
      {"not XML", "<scenario>", "scenario", "ConfigFile::Load: invalid config file document"},
      {"empty text", "", "", "ConfigFile::Load: invalid config file document"},
      {"schema not found",
       wxString::Format("<scenario xmlns=\"%s\" xmlns:xsi=\"%s\" xsi:schemaLocation=\"%s Missing.xsd\"/>",
                        kSystemNamespaceUri, kSchemaInstanceNamespaceUri, kSystemNamespaceUri),
       "scenario", "ConfigFile::Load: invalid config file document"},
  };
  for (const Case& c : cases) {
    // A fresh folder, log and file per case keep one case's output or log lines from satisfying
    // the next.
    TempBenchmarkDir dir;
    CapturingLog log;
    ConfigFile file;
    EXPECT_FALSE(file.Load(c.text, c.rootName)) << c.name;
    EXPECT_TRUE(log.Contains(c.logged)) << c.name << "\n" << log.Dump();
    EXPECT_EQ(file.GetDocument(), nullptr) << c.name;
    // Without a document every operation fails and nothing is written.
    EXPECT_FALSE(file.Sign(GetKey(KEY_DOCUMENT_SIGNING), "")) << c.name;
    EXPECT_FALSE(file.CheckSig(GetKey(KEY_DOCUMENT_SIGNING), "")) << c.name;
    // Save to bin/out.xml must fail, and the check below expects the bin folder to stay empty.
    EXPECT_FALSE(file.Save(wxString::FromUTF8(dir.File("bin/out.xml")))) << c.name;
    EXPECT_EQ(FileNames(dir.File("bin")), std::set<std::string>()) << c.name;
  }
}

TEST(ConfigFileTest, LoadAcceptsTheNamedRootOrAny) {
  // An empty root name accepts whatever root the text has, so both loops end with root "state".
  for (const wxString& rootName : {wxString("state"), wxString()}) {
    ConfigFile file;
    EXPECT_TRUE(file.Load(kState, rootName)) << rootName;
    ASSERT_NE(file.GetDocument(), nullptr);
    EXPECT_EQ(file.GetDocument()->GetRoot().GetName(), "state");
  }
}

TEST(ConfigFileTest, SignedFileSurvivesSaveAndRead) {
  TempBenchmarkDir dir;
  const wxString key = GetKey(KEY_DOCUMENT_SIGNING);
  ConfigFile written;
  ASSERT_TRUE(written.Load(kState, "state"));
  ASSERT_TRUE(written.Sign(key, ""));
  // Save takes the path with backslashes and Read takes it with forward slashes below; both name
  // the same file in bin.
  ASSERT_TRUE(written.Save("%BENCHMARK_DIR%\\bin\\harstate.xml"));
  // Only the target name is left in bin, so Save leaves no temporary file behind.
  EXPECT_EQ(FileNames(dir.File("bin")), std::set<std::string>({"harstate.xml"})) << "no temporary file left";

  ConfigFile read;
  ASSERT_TRUE(read.Read("%BENCHMARK_DIR%/bin/harstate.xml", "state"));
  EXPECT_TRUE(read.CheckSig(key, ""));
  CapturingLog log;
  // A key of another role must fail the check and log the signature-failure line.
  EXPECT_FALSE(read.CheckSig(GetKey(KEY_OLD_RESULTS), ""));
  EXPECT_TRUE(log.Contains("ConfigFile::CheckSig: config file signature failed for element ")) << log.Dump();
}

TEST(ConfigFileTest, SavedFileNeverHoldsTheDerivedKey) {
  TempBenchmarkDir dir;
  const wxString key = GetKey(KEY_DOCUMENT_SIGNING);
  uint8_t derived[AES_KEY_BYTES];
  ASSERT_TRUE(DeriveKey(key, derived));
  ConfigFile file;
  // The input holds two old signature elements around another element, so Sign has to drop both
  // before it adds its own.
  ASSERT_TRUE(file.Load("<state><signature>old</signature><x/><signature>older</signature></state>", "state"));
  ASSERT_TRUE(file.Sign(key, ""));
  ASSERT_TRUE(file.Save(wxString::FromUTF8(dir.File("bin/state.xml"))));
  const std::string saved = dir.ReadFile("bin/state.xml");
  // While the digest is computed, the hex form of the derived key fills the signature element.
  // That text must not reach the saved bytes.
  EXPECT_EQ(saved.find(std::string(BytesToHex(derived, sizeof derived).utf8_str())), std::string::npos) << saved;
  // find equals rfind only when "<signature>" occurs at most once, so no old signature survives
  // beside the new one.
  EXPECT_EQ(saved.find("<signature>"), saved.rfind("<signature>")) << saved;
}

TEST(ConfigFileTest, ReadAndSaveFailuresNameTheFile) {
  TempBenchmarkDir dir;
  CapturingLog log;
  ConfigFile file;
  EXPECT_FALSE(file.Read("%BENCHMARK_DIR%/bin/missing.xml", "state"));
  // The logged path is the one passed in, with %BENCHMARK_DIR% left unexpanded.
  EXPECT_TRUE(log.Contains("ConfigFile::Read: invalid config file %BENCHMARK_DIR%/bin/missing.xml")) << log.Dump();
  EXPECT_EQ(file.GetDocument(), nullptr);

  // The same object still loads after its failed Read.
  ASSERT_TRUE(file.Load(kState, "state"));
  EXPECT_FALSE(file.Save("%BENCHMARK_DIR%/no/such/folder/state.xml"));
  EXPECT_TRUE(log.Contains("ConfigFile::Save: failed to save config file %BENCHMARK_DIR%/no/such/folder/state.xml"))
      << log.Dump();
}

}  // namespace
