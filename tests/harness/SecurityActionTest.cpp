#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <cstdio>
#include <vector>
#include <random>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Crypto.h"
#include "common/ErrorTable.h"
#include "common/HarnessState.h"
#include "common/KeyTable.h"
#include "common/Xml2Document.h"
#include "harness/Scenario.h"
#include "tests/harness/HarnessFixture.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tools/support/FileEncryption.h"

namespace harness_testing {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Fixture(const std::string& name) { return ReadText(std::string(SCENARIO_FIXTURE_DIR) + "/" + name); }

unsigned Mode(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A harness below a benchmark folder that holds the workload files of the
// signed fixtures Guarded.xml and Neighbour.xml, shipped encrypted.
class SecurityActionTest : public HarnessFixture {
 protected:
  struct Shipped {
    const char* relative;
    std::string plain;
    unsigned mode;
  };

  SecurityActionTest() {
    Ship({"Work/run.sh", "#!/bin/sh\necho measured\n", 0755});
    Ship({"Work/data.bin", std::string("\0\x01\x02\xff", 4) + std::string(5000, 'd'), 0644});
    Ship({"Work/third.dat", "third", 0600});
    Ship({"Other/model.dat", "the neighbour's model", 0644});
    EXPECT_TRUE(benchmarkDir_.WriteFile("Work/abc.txt", "abc"));
  }

  void Ship(const Shipped& file) {
    const std::string path = benchmarkDir_.File(file.relative);
    ASSERT_TRUE(benchmarkDir_.WriteFile(file.relative, file.plain));
    ASSERT_TRUE(EncryptFile(wxString::FromUTF8(path), wxString::FromUTF8(path + ".ship"),
                            GetKey(KEY_DECRYPT_PASSPHRASE), GetKey(KEY_DECRYPT_SALT)));
    std::filesystem::rename(path + ".ship", path);
    ASSERT_EQ(::chmod(path.c_str(), file.mode), 0);
    shipped_[file.relative] = {file.plain, ReadText(path), file.mode};
  }

  // Sends the request with the scenario text and returns its answer.
  MessageData Run(uint32_t request, const std::string& scenarioText) {
    received_.clear();
    MessageData record(request);
    record.SetString("scenario", wxString::FromUTF8(scenarioText));
    SendToHarness(record);
    const uint32_t response = GetResponseId(request);
    EXPECT_TRUE(WaitForRecord(response)) << std::hex << request;
    const MessageData* answer = Find(response);
    return answer != nullptr ? *answer : MessageData();
  }

  std::string StatusOf(uint32_t request, const std::string& scenarioText) {
    const MessageData answer = Run(request, scenarioText);
    return Text(&answer, "status");
  }

  void SetDebug(bool debug) {
    MessageData settings(REQUEST_SET_OPTIONS);
    settings.SetString("debug", debug ? "true" : "false");
    harness_->SetOptions(settings);
  }

  wxArrayString StateFileNames() {
    HarnessState state;
    if (!state.Read(HARNESS_STATE_FILE, true)) return wxArrayString();
    return state.GetEncryptedFiles();
  }
  bool StateFileExists() const { return std::filesystem::exists(benchmarkDir_.File("bin/harstate.xml")); }

  void ExpectForm(const char* relative, bool plain, const std::string& when) {
    const ShippedForm& form = shipped_.at(relative);
    const std::string path = benchmarkDir_.File(relative);
    EXPECT_EQ(ReadText(path), plain ? form.plain : form.cipher) << when << ": " << relative;
    EXPECT_EQ(Mode(path), form.mode) << when << ": " << relative;
    EXPECT_EQ(std::filesystem::exists(path + ".enc"), plain) << when << ": " << relative;
  }
  void ExpectGuardedFiles(bool plain, const std::string& when) {
    for (const char* relative : {"Work/run.sh", "Work/data.bin", "Work/third.dat"}) ExpectForm(relative, plain, when);
  }
  void ExpectInputBlockedThenReleased(const std::string& when) {
    ASSERT_EQ(blocker_.calls.size(), 2u) << when;
    EXPECT_TRUE(blocker_.calls[0].on) << when;
    EXPECT_FALSE(blocker_.calls[1].on) << when;
    blocker_.calls.clear();
  }

  struct ShippedForm {
    std::string plain;
    std::string cipher;
    unsigned mode;
  };
  std::map<std::string, ShippedForm> shipped_;

  // The digest of a shipped file's encrypted form, as a scenario lists it.
  std::string ShippedDigest(const std::string& relative) const {
    return testing_support::DigestOf(shipped_.at(relative).cipher);
  }

  // The fixture `name` with the digests of the shipped files it names listed
  // under "hash" (the encrypted forms as shipped, so that they can be put
  // back), signed anew.
  std::string Listed(const std::string& name) const {
    const std::string text = Fixture(name);
    std::map<std::string, std::string> digests;
    for (const auto& [relative, form] : shipped_) {
      std::string backslashed = relative;
      std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
      if (text.find(relative) != std::string::npos || text.find(backslashed) != std::string::npos)
        digests["%BENCHMARK_DIR%/" + relative] = ShippedDigest(relative);
    }
    return testing_support::ScenarioWithHashes(text, digests);
  }
  std::string GuardedWithHashes() const { return Listed("Guarded.xml"); }

  // Listed(name) in a file of the benchmark folder, for a harness of another
  // process; its path.
  std::string ListedFile(const std::string& name) const {
    EXPECT_TRUE(benchmarkDir_.WriteFile("listed-" + name, Listed(name)));
    return benchmarkDir_.File("listed-" + name);
  }
};

const wxArrayString kGuardedNames = [] {
  wxArrayString names;
  names.Add("%BENCHMARK_DIR%/Work/run.sh");
  names.Add("%BENCHMARK_DIR%\\Work\\data.bin");
  names.Add("%BENCHMARK_DIR%/Work/third.dat");
  return names;
}();

TEST_F(SecurityActionTest, CheckDecryptEncryptRoundTrip) {
  const std::string guarded = GuardedWithHashes();

  MessageData answer = Run(REQUEST_SECURITY, guarded);
  EXPECT_EQ(Text(&answer, "status"), "0");
  EXPECT_EQ(Text(&answer, "errormessage"), "<absent>");
  EXPECT_TRUE(log_.Contains("ActionCheckSecurity::DoWork: performing security check on Guarded scenario"))
      << log_.Dump();
  ExpectInputBlockedThenReleased("security");

  answer = Run(REQUEST_DECRYPT, guarded);
  EXPECT_EQ(Text(&answer, "status"), "0");
  ExpectGuardedFiles(true, "after decrypt");
  EXPECT_EQ(StateFileNames(), kGuardedNames);
  ExpectInputBlockedThenReleased("decrypt");

  answer = Run(REQUEST_ENCRYPT, guarded);
  EXPECT_EQ(Text(&answer, "status"), "0");
  ExpectGuardedFiles(false, "after encrypt");
  EXPECT_FALSE(StateFileExists());
  ExpectInputBlockedThenReleased("encrypt");
}

TEST_F(SecurityActionTest, SecurityCheckVerdicts) {
  struct Case {
    const char* name;
    const char* abcContent;  // null: file removed
    bool debug;
    const char* status;
    const char* message;
  };
  const Case cases[] = {
      {"hashes match", "abc", false, "0", "<absent>"},
      {"file changed", "abd", false, "1009", "Security check failed while hashing files"},
      {"file missing", nullptr, false, "1009", "Security check failed while hashing files"},
      {"debug mode skips a mismatch", "abd", true, "0", "<absent>"},
  };
  for (const Case& c : cases) {
    SetDebug(c.debug);
    std::filesystem::remove(benchmarkDir_.File("Work/abc.txt"));
    if (c.abcContent != nullptr) {
      ASSERT_TRUE(benchmarkDir_.WriteFile("Work/abc.txt", c.abcContent));
    }
    log_.Clear();
    const MessageData answer = Run(REQUEST_SECURITY, GuardedWithHashes());
    EXPECT_EQ(Text(&answer, "status"), c.status) << c.name;
    EXPECT_EQ(Text(&answer, "errormessage"), c.message) << c.name;
    EXPECT_EQ(log_.Contains("ActionCheckSecurity::DoWork: skipping security check on Guarded scenario since "
                            "running in debug mode"),
              c.debug)
        << c.name << "\n"
        << log_.Dump();
  }
}

TEST_F(SecurityActionTest, ScenarioThatDoesNotLoadIsRefusedByAllThree) {
  std::string changed = GuardedWithHashes();
  changed.replace(changed.find("third.dat"), 9, "fourth.dat");
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"changed after signing", changed},
      {"not XML", "<scenario>"},
      {"no scenario key", ""},
  };
  for (const Case& c : cases) {
    for (uint32_t request : {REQUEST_SECURITY, REQUEST_DECRYPT, REQUEST_ENCRYPT}) {
      const std::string label = std::string(c.name) + " / " + std::to_string(request);
      const MessageData answer = Run(request, c.text);
      EXPECT_EQ(Text(&answer, "status"), "1002") << label;
      EXPECT_EQ(Text(&answer, "errormessage"), "Failed to load scenario") << label;
      ExpectInputBlockedThenReleased(label);
    }
  }
  ExpectGuardedFiles(false, "after the refusals");
  EXPECT_FALSE(StateFileExists());
}

TEST_F(SecurityActionTest, DebugModeTakesAnUnsignedScenario) {
  SetDebug(true);
  std::string changed = GuardedWithHashes();
  changed.replace(changed.find("<name>Guarded"), 13, "<name>Changed");
  const MessageData answer = Run(REQUEST_DECRYPT, changed);
  EXPECT_EQ(Text(&answer, "status"), "0");
  ExpectGuardedFiles(true, "after decrypt");
}

TEST_F(SecurityActionTest, FailedDecryptLeavesEverythingEncryptedAndUnrecorded) {
  struct Case {
    const char* name;
    bool earlierRecord;  // the neighbour was decrypted before
  };
  const Case cases[] = {{"no earlier record", false}, {"neighbour recorded before", true}};
  for (const Case& c : cases) {
    std::filesystem::remove(benchmarkDir_.File("Work/third.dat"));
    if (c.earlierRecord) {
      ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Listed("Neighbour.xml")),
                "0");
    }
    const MessageData answer = Run(REQUEST_DECRYPT, GuardedWithHashes());
    EXPECT_EQ(Text(&answer, "status"), "1010") << c.name;
    EXPECT_EQ(Text(&answer, "errormessage"), "Failed while decrypting files") << c.name;
    for (const char* relative : {"Work/run.sh", "Work/data.bin"}) ExpectForm(relative, false, c.name);
    EXPECT_FALSE(std::filesystem::exists(benchmarkDir_.File("Work/third.dat.enc"))) << c.name;
    if (c.earlierRecord) {
      wxArrayString neighbour;
      neighbour.Add("%BENCHMARK_DIR%/Other/model.dat");
      EXPECT_EQ(StateFileNames(), neighbour) << c.name;
      ExpectForm("Other/model.dat", true, c.name);
    } else {
      EXPECT_FALSE(StateFileExists()) << c.name;
    }
  }
}

// A state file that cannot be written, or one already there that cannot be
// believed, stops the decrypt before any file is touched; the one there stays
// as it was, with whatever names it holds.
TEST_F(SecurityActionTest, StateFileThatCannotBeWrittenOrBelievedStopsTheDecrypt) {
  const auto signedState = [](const char* name) {
    HarnessState state;
    wxArrayString names;
    names.Add(name);
    state.AddEncryptedFiles(names);
    return state.Save(HARNESS_STATE_FILE);
  };
  struct Case {
    const char* name;
    std::function<void()> setUp;
  } cases[] = {
      {"folder is a file",
       [&] {
         std::filesystem::remove_all(benchmarkDir_.File("bin"));
         ASSERT_TRUE(benchmarkDir_.WriteFile("bin", "a file where the folder belongs"));
       }},
      {"signature fails",
       [&] {
         ASSERT_TRUE(signedState("%BENCHMARK_DIR%/Other/model.dat"));
         std::string text = benchmarkDir_.ReadFile("bin/harstate.xml");
         text.replace(text.find("model.dat"), 9, "victim.dat");
         ASSERT_TRUE(benchmarkDir_.WriteFile("bin/harstate.xml", text));
       }},
      {"not a state document", [&] { ASSERT_TRUE(benchmarkDir_.WriteFile("bin/harstate.xml", "<state><encr")); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(benchmarkDir_.File("bin"));
    std::filesystem::create_directories(benchmarkDir_.File("bin"));
    c.setUp();
    const std::string stateBefore = ReadText(benchmarkDir_.File("bin/harstate.xml"));
    const MessageData answer = Run(REQUEST_DECRYPT, GuardedWithHashes());
    EXPECT_EQ(Text(&answer, "status"), "1012") << c.name;
    EXPECT_EQ(Text(&answer, "errormessage"), "Failed to save state file") << c.name;
    ExpectGuardedFiles(false, c.name);
    EXPECT_EQ(ReadText(benchmarkDir_.File("bin/harstate.xml")), stateBefore) << c.name;
  }
}

TEST_F(SecurityActionTest, OverlappingDecryptsKeepEveryRecord) {
  const std::string guarded = GuardedWithHashes();
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, guarded), "0");
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Listed("Neighbour.xml")), "0");
  wxArrayString both = kGuardedNames;
  both.Add("%BENCHMARK_DIR%/Other/model.dat");
  EXPECT_EQ(StateFileNames(), both);

  // The same scenario again: decrypted anew from the encrypted forms left
  // beside the files, which match the listed digests, and listed once.
  ASSERT_TRUE(benchmarkDir_.WriteFile("Work/third.dat", "changed by a workload"));
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, guarded), "0");
  ExpectGuardedFiles(true, "after the second decrypt");
  EXPECT_EQ(StateFileNames(), both);

  // Putting one scenario back keeps the other's record.
  ASSERT_EQ(StatusOf(REQUEST_ENCRYPT, Listed("Neighbour.xml")), "0");
  EXPECT_EQ(StateFileNames(), kGuardedNames);
  ExpectForm("Other/model.dat", false, "neighbour encrypted");
  ExpectGuardedFiles(true, "neighbour encrypted");

  // A crash now still puts the first scenario's files back.
  EXPECT_TRUE(CleanLeftoverHarnessState());
  ExpectGuardedFiles(false, "after the start-up clean-up");
  EXPECT_FALSE(StateFileExists());
}

// An encrypted form planted beside a workload file after its check is not
// what the scenario vouches for: the decrypt step refuses it, renames
// nothing, records nothing, and the planted bytes never run.
TEST_F(SecurityActionTest, PlantedEncryptedFormIsNotDecrypted) {
  const std::string guarded = GuardedWithHashes();
  ASSERT_EQ(StatusOf(REQUEST_SECURITY, guarded), "0");
  const std::string planted = shipped_.at("Other/model.dat").cipher;
  ASSERT_TRUE(benchmarkDir_.WriteFile("Work/data.bin.enc", planted));
  log_.Clear();
  const MessageData answer = Run(REQUEST_DECRYPT, guarded);
  EXPECT_EQ(Text(&answer, "status"), "1010");
  EXPECT_EQ(Text(&answer, "errormessage"), "Failed while decrypting files");
  EXPECT_TRUE(log_.Contains("does not match the hash listed for " + benchmarkDir_.File("Work/data.bin")))
      << log_.Dump();
  for (const char* relative : {"Work/run.sh", "Work/third.dat"}) ExpectForm(relative, false, "after the refusal");
  EXPECT_EQ(ReadText(benchmarkDir_.File("Work/data.bin")), shipped_.at("Work/data.bin").cipher);
  EXPECT_EQ(ReadText(benchmarkDir_.File("Work/data.bin.enc")), planted);
  EXPECT_FALSE(StateFileExists());
}

// A state file (signed, so written by us) that lists a file outside the
// benchmark folder: the start-up clean-up puts back what lies inside, leaves
// the outside file alone, says so, and keeps the record.
TEST_F(SecurityActionTest, StateListingAFileElsewhereTouchesNothingThere) {
  testing_support::TempBenchmarkDir outside;
  wxSetEnv("BENCHMARK_DIR", wxString::FromUTF8(benchmarkDir_.Path()));
  ASSERT_TRUE(outside.WriteFile("victim", "not ours"));
  ASSERT_TRUE(outside.WriteFile("victim.enc", "not ours either"));
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, GuardedWithHashes()), "0");
  wxArrayString names = kGuardedNames;
  names.Insert(wxString::FromUTF8(outside.File("victim")), 1);
  ListedHashes hashes;
  for (const char* relative : {"Work/run.sh", "Work/data.bin", "Work/third.dat"})
    hashes["%BENCHMARK_DIR%/" + wxString(relative)] = ShippedDigest(relative);
  HarnessState state;
  state.AddEncryptedFiles(names, hashes);
  ASSERT_TRUE(state.Save(HARNESS_STATE_FILE));

  log_.Clear();
  EXPECT_FALSE(CleanLeftoverHarnessState());
  EXPECT_TRUE(log_.Contains("RestoreEncryptedFiles: " + outside.File("victim") +
                            " does not resolve to a file inside BENCHMARK_DIR"))
      << log_.Dump();
  ExpectGuardedFiles(false, "after the clean-up");
  EXPECT_EQ(outside.ReadFile("victim"), "not ours");
  EXPECT_EQ(outside.ReadFile("victim.enc"), "not ours either");
  EXPECT_TRUE(StateFileExists());
}

// A signed scenario whose encrypted files lead out of the benchmark folder,
// through a linked folder or parent steps: decrypting and putting back are
// refused with a line naming the file, and nothing there or here is touched.
TEST_F(SecurityActionTest, EncryptedFilesOutsideTheBenchmarkFolderAreRefused) {
  testing_support::TempBenchmarkDir outside;
  wxSetEnv("BENCHMARK_DIR", wxString::FromUTF8(benchmarkDir_.Path()));
  ASSERT_TRUE(outside.WriteFile("victim", "not ours"));
  std::filesystem::create_directory_symlink(outside.Path(), benchmarkDir_.File("Linked"));

  log_.Clear();
  MessageData answer = Run(REQUEST_DECRYPT, Fixture("Escaping.xml"));
  EXPECT_EQ(Text(&answer, "status"), "1010");
  EXPECT_TRUE(log_.Contains("DecryptFiles: " + benchmarkDir_.File("Linked/victim") +
                            " does not resolve to a file inside BENCHMARK_DIR"))
      << log_.Dump();
  EXPECT_TRUE(log_.Contains("Work/../../Escaped/victim does not resolve to a file inside BENCHMARK_DIR"))
      << log_.Dump();
  ExpectForm("Work/run.sh", false, "after the refused decrypt");
  EXPECT_EQ(outside.ReadFile("victim"), "not ours");
  EXPECT_FALSE(std::filesystem::exists(outside.File("victim.enc")));
  EXPECT_FALSE(StateFileExists());

  ASSERT_TRUE(outside.WriteFile("victim.enc", "not ours either"));
  answer = Run(REQUEST_ENCRYPT, Fixture("Escaping.xml"));
  EXPECT_EQ(Text(&answer, "status"), "1011");
  EXPECT_EQ(outside.ReadFile("victim"), "not ours");
  EXPECT_EQ(outside.ReadFile("victim.enc"), "not ours either");
}

TEST_F(SecurityActionTest, ScenarioWithoutEncryptedFiles) {
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Fixture("Scenario.xml")), "0");
  EXPECT_TRUE(StateFileExists());
  EXPECT_TRUE(StateFileNames().empty());
  ASSERT_EQ(StatusOf(REQUEST_ENCRYPT, Fixture("Scenario.xml")), "0");
  EXPECT_FALSE(StateFileExists());
  // Nothing recorded, nothing to remove.
  ASSERT_EQ(StatusOf(REQUEST_ENCRYPT, Fixture("Scenario.xml")), "0");
}

// The files go back, but a state file that cannot be believed stays as it
// is, with whatever names it holds, and the step says so.
TEST_F(SecurityActionTest, EncryptLeavesAStateFileThatCannotBeBelieved) {
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, GuardedWithHashes()), "0");
  std::string text = benchmarkDir_.ReadFile("bin/harstate.xml");
  text.replace(text.find("third.dat"), 9, "victim.dat");
  ASSERT_TRUE(benchmarkDir_.WriteFile("bin/harstate.xml", text));
  const MessageData answer = Run(REQUEST_ENCRYPT, GuardedWithHashes());
  EXPECT_EQ(Text(&answer, "status"), "1013");
  EXPECT_EQ(Text(&answer, "errormessage"), "Failed to remove state file");
  ExpectGuardedFiles(false, "after encrypt");
  EXPECT_EQ(benchmarkDir_.ReadFile("bin/harstate.xml"), text);
}

TEST_F(SecurityActionTest, EncryptThatCannotPutAFileBackKeepsTheRecord) {
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, GuardedWithHashes()), "0");
  std::filesystem::remove(benchmarkDir_.File("Work/third.dat"));
  ASSERT_TRUE(benchmarkDir_.WriteFile("Work/third.dat/inside", "a folder where the file belongs"));

  const MessageData answer = Run(REQUEST_ENCRYPT, GuardedWithHashes());
  EXPECT_EQ(Text(&answer, "status"), "1011");
  EXPECT_EQ(Text(&answer, "errormessage"), "Failed while encrypting files");
  EXPECT_EQ(StateFileNames(), kGuardedNames);
  EXPECT_EQ(ReadText(benchmarkDir_.File("Work/third.dat.enc")), shipped_.at("Work/third.dat").cipher);
  for (const char* relative : {"Work/run.sh", "Work/data.bin"}) ExpectForm(relative, false, "after encrypt");
}

// A harness that decrypts the scenario file `scenario` in a process of its
// own (decrypt_and_wait), which says "status N" when done and then waits to
// be killed.
class DecryptingChild {
 public:
  explicit DecryptingChild(const std::string& scenario) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const std::string program = DECRYPT_AND_WAIT_PATH;
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(scenario.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
  }
  ~DecryptingChild() {
    Kill();
    if (output_ >= 0) ::close(output_);
  }
  bool IsStarted() const { return pid_ > 1 && pid_ != ::getpid(); }
  pid_t Pid() const { return pid_; }

  // Everything it said so far, without waiting when `waitMs` is 0.
  const std::string& Said(int waitMs) {
    pollfd wait = {output_, POLLIN, 0};
    while (said_.find('\n') == std::string::npos && ::poll(&wait, 1, waitMs) > 0) {
      char buffer[64];
      const ssize_t got = ::read(output_, buffer, sizeof buffer);
      if (got <= 0) break;
      said_.append(buffer, static_cast<size_t>(got));
    }
    return said_;
  }
  // kill -9, and whether it was killed by it.
  bool Kill() {
    if (!IsStarted()) return false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = 0;
    return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t pid_ = 0;
  int output_ = -1;
  std::string said_;
};

// A harness process that dies right after "decrypt": the next start puts
// every file back.
TEST_F(SecurityActionTest, KilledHarnessIsCleanedUpAtTheNextStart) {
  DecryptingChild child(ListedFile("Guarded.xml"));
  ASSERT_TRUE(child.IsStarted());
  const bool decrypted = child.Said(10000) == "status 0\n";
  if (decrypted) {
    ExpectGuardedFiles(true, "while the harness lives");
    EXPECT_EQ(StateFileNames(), kGuardedNames);
  }
  EXPECT_TRUE(child.Kill());
  ASSERT_TRUE(decrypted) << "the child said: " << child.Said(0);

  EXPECT_TRUE(CleanLeftoverHarnessState());
  ExpectGuardedFiles(false, "after the next start");
  EXPECT_FALSE(StateFileExists());
}

// A harness killed with kill -9 in the middle of decrypting a large file set,
// while the plain text of a file is half written: the next start leaves no
// plain copy anywhere below the benchmark folder and every file encrypted as
// shipped; the half-written plain text was never readable by others.
TEST_F(SecurityActionTest, HarnessKilledMidDecryptLeavesNoPlainCopy) {
  constexpr int kFiles = 12;
  constexpr size_t kBytes = 3 * 1024 * 1024;
  std::mt19937 random(2012);
  std::vector<std::string> names;
  for (int i = 1; i <= kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Bulk/part%02d.dat", i);
    names.push_back(name);
    std::string plain(kBytes, '\0');
    for (char& c : plain) c = static_cast<char>(random());
    Ship({names.back().c_str(), plain, 0644});
  }
  const std::string scenario = ListedFile("Bulk.xml");

  // Killed while the first, a middle and the last file are being decrypted
  // (or, on a fast machine, the first one after them still in progress).
  for (int from : {1, kFiles / 2, kFiles}) {
    const std::string point = "killed from file " + std::to_string(from);
    // A loaded machine may let a whole file pass between two looks: the
    // decrypt then ends, its files are put back, and it starts again.
    std::unique_ptr<DecryptingChild> child;
    std::string caught;
    for (int attempt = 0; attempt < 5 && caught.empty(); ++attempt) {
      if (child) {
        child->Kill();
        ASSERT_TRUE(CleanLeftoverHarnessState()) << point;
      }
      child = std::make_unique<DecryptingChild>(scenario);
      ASSERT_TRUE(child->IsStarted()) << point;
      while (caught.empty() && child->Said(0).empty())
        caught = testing_support::StopWhileWriting(child->Pid(), benchmarkDir_.File("Bulk"), from);
    }
    ASSERT_FALSE(caught.empty()) << point << ": the decrypt always ended first";
    // Only a whole file takes its final mode, just before its rename; a
    // loaded machine may stop the child there, in the sync.
    std::error_code sizeError;
    if (std::filesystem::file_size(caught, sizeError) < kBytes) {
      EXPECT_EQ(Mode(caught), 0600u) << point;
    }
    EXPECT_TRUE(child->Kill()) << point;
    EXPECT_FALSE(testing_support::TemporaryFilesBelow(benchmarkDir_.Path()).empty()) << point;

    EXPECT_TRUE(CleanLeftoverHarnessState()) << point;
    EXPECT_EQ(testing_support::TemporaryFilesBelow(benchmarkDir_.Path()), std::vector<std::string>()) << point;
    for (const std::string& name : names) ExpectForm(name.c_str(), false, point);
    EXPECT_FALSE(StateFileExists()) << point;
  }
}

}  // namespace
}  // namespace harness_testing
