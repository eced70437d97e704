// Every signed file the programs read refuses a hostile or damaged copy of
// itself with a line that names its reader: cut short, a NUL byte, bytes
// that are no UTF-8, nesting far past any real file, a signature made with
// another key. The valid file reads, so each refusal is the damage's doing.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/ConfigFile.h"
#include "common/HarnessState.h"
#include "common/KeyTable.h"
#include "common/Xml2Document.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "harness/Scenario.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

struct Reader {
  const char* method;
  const char* file;  // below the benchmark folder
  std::function<bool(const wxString&)> read;
};

const Reader kReaders[] = {
    {"Aggregation::Read", "Config/Vantora2012.agt",
     [](const wxString& path) { return Aggregation().Read(path, true); }},
    {"Scenario::Read", "Scenarios/Sort/Sort.xml", [](const wxString& path) { return Scenario().Read(path, true); }},
    {"ResultsFile::Read", "Results/Run.fdr", [](const wxString& path) { return ResultsFile().Read(path, true); }},
    {"ControllerState::Read", "bin/ctrstate.xml",
     [](const wxString& path) { return ControllerState().Read(path, true); }},
    {"HarnessState::Read", "bin/harstate.xml", [](const wxString& path) { return HarnessState().Read(path, true); }},
};

struct Damage {
  const char* name;
  std::function<std::string(const std::string& valid)> apply;
};

std::string ResignedWith(const std::string& valid, int keyRole) {
  ConfigFile file;
  if (!file.Load(wxString::FromUTF8(valid), wxString()) || !file.Sign(GetKey(keyRole), wxString())) return valid;
  return std::string(file.GetDocument()->ToString(true).utf8_str());
}

// The text with its declaration naming UTF-16 and its signature the digest
// of nothing: what a digest over an empty serialisation comes to.
std::string DeclaringUtf16(const std::string& valid) {
  std::string text = valid;
  const size_t declared = text.find("encoding=\"UTF-8\"");
  if (declared != std::string::npos) text.replace(declared, 16, "encoding=\"UTF-16\"");
  const size_t start = text.find("<signature>");
  const size_t end = text.find("</signature>");
  if (start != std::string::npos && end != std::string::npos)
    text.replace(start + 11, end - start - 11, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  return text;
}

// The same in UTF-16 bytes, little-endian after a byte-order mark.
std::string InUtf16(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (const wxUniChar c : wxString::FromUTF8(utf8)) {
    bytes += static_cast<char>(c.GetValue() & 0xFF);
    bytes += static_cast<char>((c.GetValue() >> 8) & 0xFF);
  }
  return bytes;
}

const Damage kDamages[] = {
    {"cut in half", [](const std::string& valid) { return valid.substr(0, valid.size() / 2); }},
    {"NUL byte", [](const std::string& valid) { return valid.substr(0, valid.size() / 2) + '\0' +
                                                       valid.substr(valid.size() / 2); }},
    {"no UTF-8", [](const std::string& valid) { return valid.substr(0, valid.size() / 2) + "\xff\xfe\xc3(" +
                                                       valid.substr(valid.size() / 2); }},
    {"100,000 levels deep", [](const std::string& valid) {
       const size_t rootEnd = valid.find('>', valid.find("?>") + 2) + 1;
       std::string deep;
       for (int i = 0; i < 100000; ++i) deep += "<d>";
       return valid.substr(0, rootEnd) + deep + valid.substr(rootEnd);
     }},
    {"signed with another key", [](const std::string& valid) { return ResignedWith(valid, KEY_LOGGER); }},
    {"declares UTF-16, signed with the digest of nothing", DeclaringUtf16},
    {"UTF-16 bytes, signed with the digest of nothing",
     [](const std::string& valid) { return InUtf16(DeclaringUtf16(valid)); }},
    {"a second data element after the last",
     [](const std::string& valid) {
       const size_t rootClose = valid.rfind("</");
       return valid.substr(0, rootClose) + "<data><projectname>Forged</projectname></data>" +
              valid.substr(rootClose);
     }},
};

TEST(HostileFileTest, EverySignedFileRefusesDamageWithALine) {
  testing_support::TempBenchmarkDir folder;
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder.Path()));
  ControllerState state;
  state.SetProjectName("Run");
  ASSERT_TRUE(state.Save("%BENCHMARK_DIR%/bin/ctrstate.xml"));
  ResultsFile results;
  results.SetProjectName("Run");
  ASSERT_TRUE(folder.WriteFile("Results/.keep", ""));
  ASSERT_TRUE(results.Save(folder.PathText() + "/Results/Run.fdr"));
  HarnessState harness;
  wxArrayString files;
  files.Add("%BENCHMARK_DIR%/Scenarios/Compile/workload.c");
  harness.AddEncryptedFiles(files);
  ASSERT_TRUE(harness.Save("%BENCHMARK_DIR%/bin/harstate.xml"));

  for (const Reader& reader : kReaders) {
    const wxString path = folder.PathText() + "/" + reader.file;
    const std::string valid = folder.ReadFile(reader.file);
    ASSERT_TRUE(reader.read(path)) << reader.method << " refuses the undamaged file";
    for (const Damage& damage : kDamages) {
      ASSERT_TRUE(folder.WriteFile(reader.file, damage.apply(valid)));
      testing_support::CapturingLog log;
      EXPECT_FALSE(reader.read(path)) << reader.method << ", " << damage.name;
      EXPECT_TRUE(log.Contains(wxString(reader.method) + ": ")) << reader.method << ", " << damage.name << "\n"
                                                                << log.Dump();
    }
  }
}

}  // namespace
