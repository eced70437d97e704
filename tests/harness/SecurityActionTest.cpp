#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ErrorTable.h"
#include "common/HarnessState.h"
#include "common/KeyTable.h"
#include "tests/harness/HarnessFixture.h"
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
};

const wxArrayString kGuardedNames = [] {
  wxArrayString names;
  names.Add("%BENCHMARK_DIR%/Work/run.sh");
  names.Add("%BENCHMARK_DIR%\\Work\\data.bin");
  names.Add("%BENCHMARK_DIR%/Work/third.dat");
  return names;
}();

TEST_F(SecurityActionTest, CheckDecryptEncryptRoundTrip) {
  const std::string guarded = Fixture("Guarded.xml");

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
    const MessageData answer = Run(REQUEST_SECURITY, Fixture("Guarded.xml"));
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
  std::string changed = Fixture("Guarded.xml");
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
  std::string changed = Fixture("Guarded.xml");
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
      ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Fixture("Neighbour.xml")),
                "0");
    }
    const MessageData answer = Run(REQUEST_DECRYPT, Fixture("Guarded.xml"));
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

TEST_F(SecurityActionTest, StateFileThatCannotBeWrittenStopsTheDecrypt) {
  std::filesystem::remove_all(benchmarkDir_.File("bin"));
  ASSERT_TRUE(benchmarkDir_.WriteFile("bin", "a file where the folder belongs"));
  const MessageData answer = Run(REQUEST_DECRYPT, Fixture("Guarded.xml"));
  EXPECT_EQ(Text(&answer, "status"), "1012");
  EXPECT_EQ(Text(&answer, "errormessage"), "Failed to save state file");
  ExpectGuardedFiles(false, "after the failed save");
}

TEST_F(SecurityActionTest, OverlappingDecryptsKeepEveryRecord) {
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Fixture("Guarded.xml")), "0");
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Fixture("Neighbour.xml")), "0");
  wxArrayString both = kGuardedNames;
  both.Add("%BENCHMARK_DIR%/Other/model.dat");
  EXPECT_EQ(StateFileNames(), both);

  // The same scenario again: decrypted anew, listed once.
  ASSERT_TRUE(benchmarkDir_.WriteFile("Work/third.dat", "changed by a workload"));
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Fixture("Guarded.xml")), "0");
  ExpectGuardedFiles(true, "after the second decrypt");
  EXPECT_EQ(StateFileNames(), both);

  // Putting one scenario back keeps the other's record.
  ASSERT_EQ(StatusOf(REQUEST_ENCRYPT, Fixture("Neighbour.xml")), "0");
  EXPECT_EQ(StateFileNames(), kGuardedNames);
  ExpectForm("Other/model.dat", false, "neighbour encrypted");
  ExpectGuardedFiles(true, "neighbour encrypted");

  // A crash now still puts the first scenario's files back.
  EXPECT_TRUE(CleanLeftoverHarnessState());
  ExpectGuardedFiles(false, "after the start-up clean-up");
  EXPECT_FALSE(StateFileExists());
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

TEST_F(SecurityActionTest, EncryptThatCannotPutAFileBackKeepsTheRecord) {
  ASSERT_EQ(StatusOf(REQUEST_DECRYPT, Fixture("Guarded.xml")), "0");
  std::filesystem::remove(benchmarkDir_.File("Work/third.dat"));
  ASSERT_TRUE(benchmarkDir_.WriteFile("Work/third.dat/inside", "a folder where the file belongs"));

  const MessageData answer = Run(REQUEST_ENCRYPT, Fixture("Guarded.xml"));
  EXPECT_EQ(Text(&answer, "status"), "1011");
  EXPECT_EQ(Text(&answer, "errormessage"), "Failed while encrypting files");
  EXPECT_EQ(StateFileNames(), kGuardedNames);
  EXPECT_EQ(ReadText(benchmarkDir_.File("Work/third.dat.enc")), shipped_.at("Work/third.dat").cipher);
  for (const char* relative : {"Work/run.sh", "Work/data.bin"}) ExpectForm(relative, false, "after encrypt");
}

// A harness process that dies right after "decrypt": the next start puts
// every file back.
TEST_F(SecurityActionTest, KilledHarnessIsCleanedUpAtTheNextStart) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  const std::string program = DECRYPT_AND_WAIT_PATH;
  const std::string scenario = std::string(SCENARIO_FIXTURE_DIR) + "/Guarded.xml";
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(scenario.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  ASSERT_EQ(spawned, 0);
  ASSERT_GT(child, 1);
  ASSERT_NE(child, ::getpid());

  std::string said;
  pollfd wait = {pipeEnds[0], POLLIN, 0};
  while (said.find('\n') == std::string::npos && ::poll(&wait, 1, 10000) > 0) {
    char buffer[64];
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  const bool decrypted = said == "status 0\n";
  if (decrypted) {
    ExpectGuardedFiles(true, "while the harness lives");
    EXPECT_EQ(StateFileNames(), kGuardedNames);
  }
  ::kill(child, SIGKILL);
  int childStatus = 0;
  ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
  ASSERT_TRUE(decrypted) << "the child said: " << said;
  EXPECT_TRUE(WIFSIGNALED(childStatus));

  EXPECT_TRUE(CleanLeftoverHarnessState());
  ExpectGuardedFiles(false, "after the next start");
  EXPECT_FALSE(StateFileExists());
}

}  // namespace
}  // namespace harness_testing
