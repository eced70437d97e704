/*
 * Tests the harness state file. Save writes an XML record of encrypted file names with a
 * signature, and Read refuses any file whose signature or shape fails. CleanState and
 * CleanLeftoverHarnessState put each listed file's ".enc" form back in its place, then remove the
 * record. Each test runs in its own TempBenchmarkDir, saves through SaveState, may then edit files
 * or the record, and judges the outcome by file contents and CapturingLog lines. A failed or
 * refused clean-up must leave the state file where it is.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/Crypto.h"
#include "common/HarnessState.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::CapturingLog;
using testing_support::TempBenchmarkDir;

// Where HARNESS_STATE_FILE lands inside the temporary benchmark folder, as the logged paths below
// confirm.
const char kStateFile[] = "bin/harstate.xml";

// Keeps the given order, which the saved file must keep too.
wxArrayString Names(std::initializer_list<const char*> names) {
  wxArrayString result;
  for (const char* name : names) result.Add(name);
  return result;
}

// Saves a state file listing `names`, each with the digest of the encrypted
// form beside it now, as the decrypt step records them.
bool SaveState(const wxArrayString& names) {
  // A name whose HashFile result is empty gets no entry, as for w/c below, which has no ".enc"
  // form.
  ListedHashes hashes;
  for (const wxString& name : names) {
    const wxString digest = HashFile(ExpandFileName(name) + ".enc");
    if (!digest.empty()) hashes[name] = digest;
  }
  HarnessState state;
  state.AddEncryptedFiles(names, hashes);
  return state.Save(HARNESS_STATE_FILE);
}

// Checks the raw document: a plain "state" root without namespace or schema location, one
// "encrypt" element per name in order, and a 40-character signature last. The signature's value is
// not compared; the test only checks that Read accepts it.
TEST(HarnessStateTest, SavedFileListsNamesInOrderWithSignatureLast) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(SaveState(Names({"a.exe", "data\\b.dll"})));

  Xml2Document document;
  ASSERT_TRUE(document.LoadFile(wxString::FromUTF8(dir.File(kStateFile)), false));
  const Xml2Node root = document.GetRoot();
  EXPECT_EQ(root.GetName(), "state");
  EXPECT_FALSE(root.HasDefaultNamespace());
  EXPECT_FALSE(root.HasProp("schemaLocation"));
  std::vector<std::pair<wxString, wxString>> children;
  // Only elements are kept, so text or whitespace nodes between them do not shift the positions
  // checked below.
  for (Xml2Node child = root.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    if (child.IsElement()) children.emplace_back(child.GetName(), child.GetContent());
  }
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0], std::make_pair(wxString("encrypt"), wxString("a.exe")));
  EXPECT_EQ(children[1], std::make_pair(wxString("encrypt"), wxString("data\\b.dll")));
  EXPECT_EQ(children[2].first, "signature");
  EXPECT_EQ(children[2].second.length(), 40u);

  HarnessState read;
  ASSERT_TRUE(read.Read(HARNESS_STATE_FILE, true));
  EXPECT_EQ(read.GetEncryptedFiles(), Names({"a.exe", "data\\b.dll"}));
}

// Each case leaves a file that Read must refuse. The logged line tells a bad signature apart from
// a file that cannot be read at all.
TEST(HarnessStateTest, ReadRefusesFilesItCannotTrust) {
  struct Case {
    const char* name;
    const char* edit;  // replaces "a.exe" in a saved file; null: write `content`
    const char* content;
    const char* line;
  };
  const Case cases[] = {
      {"one name edited", "b.exe", nullptr, "HarnessState::Read: failed to validate state file signature"},
      {"signature removed", nullptr, "<state><encrypt>a.exe</encrypt></state>",
       "HarnessState::Read: failed to validate state file signature"},
      {"other root", nullptr, "<controllerstate/>", "HarnessState::Read: unable to read state file "},
      {"not XML", nullptr, "state", "HarnessState::Read: unable to read state file "},
  };
  for (const Case& c : cases) {
    TempBenchmarkDir dir;
    if (c.edit != nullptr) {
      ASSERT_TRUE(SaveState(Names({"a.exe"})));
      std::string text = dir.ReadFile(kStateFile);
      // Swapping "a.exe" for "b.exe" keeps the length and the XML shape but leaves the signature
      // made for the old name.
      text.replace(text.find("a.exe"), 5, c.edit);
      ASSERT_TRUE(dir.WriteFile(kStateFile, text));
    } else {
      ASSERT_TRUE(dir.WriteFile(kStateFile, c.content));
    }
    HarnessState state;
    CapturingLog log;
    EXPECT_FALSE(state.Read(HARNESS_STATE_FILE, true)) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name << "\n" << log.Dump();
    // Nothing of it may be acted on afterwards.
    EXPECT_FALSE(state.CleanState(HARNESS_STATE_FILE)) << c.name;
    EXPECT_TRUE(state.GetEncryptedFiles().empty()) << c.name;
    EXPECT_TRUE(std::filesystem::exists(dir.File(kStateFile))) << c.name;
  }
}

TEST(HarnessStateTest, ReadOfAMissingFileNamesItsFullPath) {
  TempBenchmarkDir dir;
  HarnessState state;
  CapturingLog log;
  EXPECT_FALSE(state.Read(HARNESS_STATE_FILE, true));
  // The missing file is named by its expanded path, the benchmark folder joined with
  // /bin/harstate.xml.
  EXPECT_TRUE(log.Contains("HarnessState::Read: state file " + dir.PathText() + "/bin/harstate.xml does not exist"))
      << log.Dump();
}

TEST(HarnessStateTest, SaveIntoAMissingFolderFails) {
  TempBenchmarkDir dir;
  HarnessState state;
  CapturingLog log;
  // %BENCHMARK_DIR% is expanded before saving. Save does not create the missing "none" folder, and
  // it logs the expanded path.
  EXPECT_FALSE(state.Save("%BENCHMARK_DIR%/none/harstate.xml"));
  EXPECT_TRUE(log.Contains("HarnessState::Save: failed to save state file " + dir.PathText() + "/none/harstate.xml"))
      << log.Dump();
}

TEST(HarnessStateTest, CleanStatePutsListedFilesBackAndRemovesTheFile) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("w/a", "plain a"));
  ASSERT_TRUE(dir.WriteFile("w/a.enc", "cipher a"));
  ASSERT_TRUE(dir.WriteFile("w/b.enc", "cipher b"));
  ASSERT_TRUE(dir.WriteFile("w/c", "never decrypted"));
  // w/a has both forms, w/b has only its ".enc" form and a backslashed name, and w/c has no ".enc"
  // form, so w/c gets no digest.
  ASSERT_TRUE(SaveState(Names({"%BENCHMARK_DIR%/w/a", "%BENCHMARK_DIR%\\w\\b", "%BENCHMARK_DIR%/w/c"})));

  EXPECT_TRUE(CleanLeftoverHarnessState());
  // Each ".enc" content replaces its plain file, while w/c, with nothing to put back, keeps its
  // text.
  EXPECT_EQ(dir.ReadFile("w/a"), "cipher a");
  EXPECT_EQ(dir.ReadFile("w/b"), "cipher b");
  EXPECT_EQ(dir.ReadFile("w/c"), "never decrypted");
  for (const char* gone : {"w/a.enc", "w/b.enc", kStateFile}) {
    EXPECT_FALSE(std::filesystem::exists(dir.File(gone))) << gone;
  }
  // Nothing left to clean is no failure.
  EXPECT_TRUE(CleanLeftoverHarnessState());
}

TEST(HarnessStateTest, CleanStateOfAnEmptyListRemovesTheFile) {
  TempBenchmarkDir dir;
  // An empty list still gives a file that Read accepts and CleanState removes.
  ASSERT_TRUE(SaveState(wxArrayString()));
  HarnessState state;
  ASSERT_TRUE(state.Read(HARNESS_STATE_FILE, true));
  EXPECT_TRUE(state.CleanState(HARNESS_STATE_FILE));
  EXPECT_FALSE(std::filesystem::exists(dir.File(kStateFile)));
}

TEST(HarnessStateTest, FailedRestoreKeepsTheStateFile) {
  TempBenchmarkDir dir;
  // Writing w/blocked/inside makes w/blocked a folder, so blocked.enc cannot be put in its place.
  ASSERT_TRUE(dir.WriteFile("w/blocked/inside", "a folder where the file belongs"));
  ASSERT_TRUE(dir.WriteFile("w/blocked.enc", "cipher"));
  ASSERT_TRUE(dir.WriteFile("w/ok.enc", "cipher ok"));
  ASSERT_TRUE(SaveState(Names({"%BENCHMARK_DIR%/w/blocked", "%BENCHMARK_DIR%/w/ok"})));

  CapturingLog log;
  // The clean-up fails yet still restores w/ok, so one blocked file does not stop the others.
  EXPECT_FALSE(CleanLeftoverHarnessState());
  EXPECT_TRUE(log.Contains("HarnessState::CleanState: unable to remove all encrypted files")) << log.Dump();
  EXPECT_TRUE(std::filesystem::exists(dir.File(kStateFile)));
  EXPECT_EQ(dir.ReadFile("w/blocked.enc"), "cipher");
  EXPECT_EQ(dir.ReadFile("w/ok"), "cipher ok");
}

// The clean-up at start puts back only the encrypted form the decrypt step
// recorded: one planted or changed since stays where it is, with the record.
TEST(HarnessStateTest, CleanStatePutsBackOnlyTheRecordedEncryptedForm) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("w/a", "plain a"));
  ASSERT_TRUE(dir.WriteFile("w/a.enc", "cipher a"));
  ASSERT_TRUE(dir.WriteFile("w/b", "plain b"));
  ASSERT_TRUE(dir.WriteFile("w/b.enc", "cipher b"));
  // Digests of both ".enc" forms are recorded now, before b.enc is replaced.
  ASSERT_TRUE(SaveState(Names({"%BENCHMARK_DIR%/w/a", "%BENCHMARK_DIR%/w/b"})));
  HarnessState recorded;
  ASSERT_TRUE(recorded.Read(HARNESS_STATE_FILE, true));
  EXPECT_EQ(recorded.GetRecordedHashes().size(), 2u);
  ASSERT_TRUE(dir.WriteFile("w/b.enc", "planted"));

  CapturingLog log;
  // The changed b.enc no longer matches its digest, so w/b is left alone while w/a is restored.
  // The clean-up then reports failure.
  EXPECT_FALSE(CleanLeftoverHarnessState());
  EXPECT_EQ(dir.ReadFile("w/a"), "cipher a");
  EXPECT_EQ(dir.ReadFile("w/b"), "plain b");
  EXPECT_EQ(dir.ReadFile("w/b.enc"), "planted");
  EXPECT_TRUE(log.Contains(dir.PathText() + "/w/b.enc does not match the hash listed for " + dir.PathText() + "/w/b"))
      << log.Dump();
  EXPECT_TRUE(std::filesystem::exists(dir.File(kStateFile)));
}

TEST(HarnessStateTest, TamperedFileAtStartTouchesNothing) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("w/a", "plain a"));
  ASSERT_TRUE(dir.WriteFile("w/a.enc", "cipher a"));
  ASSERT_TRUE(dir.WriteFile("w/victim", "someone's file"));
  ASSERT_TRUE(dir.WriteFile("w/victim.enc", "planted"));
  ASSERT_TRUE(SaveState(Names({"%BENCHMARK_DIR%/w/a"})));
  std::string text = dir.ReadFile(kStateFile);
  // Pointing the record at w/victim breaks its signature, so no file is moved, listed or not, and
  // the record stays the same byte for byte.
  text.replace(text.find("/w/a"), 4, "/w/victim");
  ASSERT_TRUE(dir.WriteFile(kStateFile, text));

  EXPECT_FALSE(CleanLeftoverHarnessState());
  EXPECT_EQ(dir.ReadFile("w/a"), "plain a");
  EXPECT_EQ(dir.ReadFile("w/a.enc"), "cipher a");
  EXPECT_EQ(dir.ReadFile("w/victim"), "someone's file");
  EXPECT_EQ(dir.ReadFile("w/victim.enc"), "planted");
  EXPECT_EQ(dir.ReadFile(kStateFile), text);
}

// Something that is not a file where the state file belongs is no state to
// put back and no sign that there is none: the start stops, and what is
// there stays.
TEST(HarnessStateTest, NoFileInThePlaceOfTheStateFileStopsTheStart) {
  TempBenchmarkDir dir;
  // A folder named like the state file stands where the file belongs.
  ASSERT_TRUE(dir.WriteFile("bin/harstate.xml/inside", "a folder where the file belongs"));
  CapturingLog log;
  EXPECT_FALSE(CleanLeftoverHarnessState());
  EXPECT_TRUE(log.Contains("CleanLeftoverHarnessState: ")) << log.Dump();
  EXPECT_TRUE(log.Contains("/bin/harstate.xml is not a file")) << log.Dump();
  EXPECT_EQ(dir.ReadFile("bin/harstate.xml/inside"), "a folder where the file belongs");

  std::filesystem::remove_all(dir.File(kStateFile));
  EXPECT_TRUE(CleanLeftoverHarnessState()) << "no state file at all is a clean start";
}

}  // namespace
