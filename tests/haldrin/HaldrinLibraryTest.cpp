// The logging library stand-in through its exported C functions: the key
// check, the record format, the store folder and sessions, concurrent
// writers.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/KeyTable.h"
#include "platform/haldrin/Haldrin.h"
#include "tests/haldrin/HaldrinStoreFolder.h"

namespace {

// Builds the key text for `role` in a zero-filled buffer one byte longer than KEY_TEXT_LENGTH, so
// the text stays terminated when BuildKeyNarrow fills all KEY_TEXT_LENGTH characters.
std::string KeyOf(int role) {
  char key[KEY_TEXT_LENGTH + 1] = {};
  BuildKeyNarrow(role, key);
  return key;
}

std::string LoggerKey() { return KeyOf(KEY_LOGGER); }

// Reads the store with the logger key: GetCount gives the number of records and GetLog each one by
// index. When GetCount refuses with -1 the loop runs zero times, so a refused store reads as
// empty.
std::vector<std::string> AllRecords() {
  std::vector<std::string> records;
  const std::string key = LoggerKey();
  int count = GetCount(key.c_str());
  for (int i = 0; i < count; ++i) records.push_back(GetLog(key.c_str(), i));
  return records;
}

// Appends raw bytes as another writer would, without going through the library, so tests can plant
// unfinished lines, large stores or an empty link target. Append mode creates the file when it is
// missing.
void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// Each test gets a new benchmark folder through store_, with HALDRIN_DIR unset until the test
// ends.
class HaldrinLibraryTest : public ::testing::Test {
 protected:
  haldrin_test::StoreFolder store_;
};

TEST_F(HaldrinLibraryTest, AcceptsExactlyTheKeyTheHarnessBuilds) {
  // The store must really hold a record, so the checks below show that wrong keys read nothing and
  // that the record survives them.
  ASSERT_EQ(0, HaldrinAppend("MEASURE,s,o,1,100"));
  const std::string key = LoggerKey();
  // The narrow key and the one GetKey returns for the same role, converted to UTF-8, must agree.
  ASSERT_EQ(std::string(GetKey(KEY_LOGGER).ToUTF8()), key);
  std::string upper = key;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    const char* key;
  };
  const std::string shorter = key.substr(0, key.size() - 1);
  const std::string longer = key + "0";
  const std::string signing = KeyOf(KEY_DOCUMENT_SIGNING);
  // Each refused key differs from the real one in a single way: missing, empty, one character
  // short or long, case changed, or another role's key.
  const Case refused[] = {
      {"no key", nullptr},          {"empty", ""},
      {"one character short", shorter.c_str()}, {"one character more", longer.c_str()},
      {"uppercase", upper.c_str()}, {"the signing key", signing.c_str()},
  };
  // A refused key gets -1 from GetCount and no session. GetLog still returns an empty string
  // rather than null.
  for (const Case& c : refused) {
    EXPECT_EQ(-1, GetCount(c.key)) << c.name;
    const char* record = GetLog(c.key, 0);
    ASSERT_NE(nullptr, record) << c.name;
    EXPECT_STREQ("", record) << c.name;
    EXPECT_EQ(nullptr, HaldrinOpenSession(c.key)) << c.name;
  }
  EXPECT_EQ(1, GetCount(key.c_str()));
  EXPECT_STREQ("MEASURE,s,o,1,100", GetLog(key.c_str(), 0));
}

TEST_F(HaldrinLibraryTest, KeepsOneLinePerRecord) {
  struct Case {
    const char* name;
    const char* record;
    int result;
    const char* stored;  // nullptr: nothing stored
  };
  // Trailing CR LF or a lone CR is dropped, and each CR or LF inside the record becomes one space,
  // so "a\rb,c\nd" is stored as "a b,c d". A record that is empty, or only a line end, is refused
  // with -1 and stores nothing.
  const Case cases[] = {
      {"plain", "MEASURE,s,o,1,100", 0, "MEASURE,s,o,1,100"},
      {"trailing CR LF dropped", "MEASURE,s,o,2,12\r\n", 0, "MEASURE,s,o,2,12"},
      {"trailing CR dropped", "MEASURE,s,o,3,12\r", 0, "MEASURE,s,o,3,12"},
      {"inner line ends blanked", "ERROR,s,a\rb,c\nd,e", 0, "ERROR,s,a b,c d,e"},
      {"non-ASCII bytes kept", "ERROR,s,caf\xc3\xa9,\xe9,x", 0, "ERROR,s,caf\xc3\xa9,\xe9,x"},
      {"empty fields kept", ",,", 0, ",,"},
      {"empty refused", "", -1, nullptr},
      {"only a line end refused", "\r\n", -1, nullptr},
      {"no record refused", nullptr, -1, nullptr},
  };
  std::vector<std::string> expected;
  // The whole store is read again after every append, so a refused record shows as the store not
  // growing.
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, HaldrinAppend(c.record)) << c.name;
    if (c.stored != nullptr) expected.push_back(c.stored);
    EXPECT_EQ(expected, AllRecords()) << c.name;
  }
  const std::string key = LoggerKey();
  // Indexes outside 0..count-1, negative or one past the end, read as empty strings.
  EXPECT_STREQ("", GetLog(key.c_str(), -1));
  EXPECT_STREQ("", GetLog(key.c_str(), static_cast<int>(expected.size())));
}

TEST_F(HaldrinLibraryTest, ReadsOnlyFinishedLinesOfOtherWriters) {
  ASSERT_EQ(0, HaldrinAppend("MEASURE,s,o,1,100"));
  // The planted text ends with a line that has no line end, as a writer still mid-record leaves
  // it. Only finished lines count, so record 3 is not read, and its CR LF ending is stripped like
  // an LF.
  WriteRaw(store_.Records(), "MEASURE,s,o,2,200\r\nMEASURE,s,o,3,3");
  EXPECT_EQ((std::vector<std::string>{"MEASURE,s,o,1,100", "MEASURE,s,o,2,200"}), AllRecords());
}

// The folder is chosen in order: a non-empty HALDRIN_DIR as given, else BENCHMARK_DIR plus
// "/bin/haldrin", else XDG_RUNTIME_DIR plus "/haldrin". A relative HALDRIN_DIR is refused instead
// of being skipped, and so is a path whose parent is missing.
TEST_F(HaldrinLibraryTest, FindsItsStoreFolderFromTheEnvironment) {
  const std::string root = store_.Benchmark().Path();
  const std::string runtime = root + "/runtime";
  const std::string chosen = root + "/chosen";
  std::filesystem::create_directories(runtime);
  struct Case {
    const char* name;
    const char* haldrinDir;  // nullptr: unset
    const char* benchmarkDir;
    const char* runtimeDir;
    std::string folder;  // empty: refused
  };
  const std::string benchmark = root;
  const std::string missingParent = root + "/none/store";
  const Case cases[] = {
      {"HALDRIN_DIR first", chosen.c_str(), benchmark.c_str(), runtime.c_str(), chosen},
      {"empty HALDRIN_DIR ignored", "", benchmark.c_str(), runtime.c_str(), root + "/bin/haldrin"},
      {"then the benchmark folder", nullptr, benchmark.c_str(), runtime.c_str(), root + "/bin/haldrin"},
      {"then the runtime folder", nullptr, nullptr, runtime.c_str(), runtime + "/haldrin"},
      {"no folder at all", nullptr, nullptr, nullptr, ""},
      {"relative folder refused", "relative/store", benchmark.c_str(), runtime.c_str(), ""},
      {"missing parent refused", missingParent.c_str(), nullptr, nullptr, ""},
  };
  // All three variables start unset and get their old values back when the test ends, so the
  // developer's own values cannot change which case wins.
  haldrin_test::ScopedEnv haldrinDir("HALDRIN_DIR", nullptr);
  haldrin_test::ScopedEnv benchmarkDir("BENCHMARK_DIR", nullptr);
  haldrin_test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", nullptr);
  for (const Case& c : cases) {
    // Every candidate folder is removed first, so each accepted case shows that the append created
    // its folder rather than finding one left by an earlier case.
    std::filesystem::remove_all(chosen);
    std::filesystem::remove_all(root + "/bin/haldrin");
    std::filesystem::remove_all(runtime + "/haldrin");
    haldrinDir.Set(c.haldrinDir);
    benchmarkDir.Set(c.benchmarkDir);
    runtimeDir.Set(c.runtimeDir);
    int result = HaldrinAppend("MEASURE,s,o,1,100");
    if (c.folder.empty()) {
      EXPECT_EQ(-1, result) << c.name;
      EXPECT_EQ(-1, GetCount(LoggerKey().c_str())) << c.name;
    } else {
      EXPECT_EQ(0, result) << c.name;
      EXPECT_TRUE(std::filesystem::is_regular_file(c.folder + "/records")) << c.name;
      struct stat info {};
      ASSERT_EQ(0, stat(c.folder.c_str(), &info)) << c.name;
      // A created folder gets mode 0700, with no group or other bits.
      EXPECT_EQ(0700u, info.st_mode & 07777) << c.name;
    }
  }
}

TEST_F(HaldrinLibraryTest, RefusesLinksAndFoldersOthersMayWrite) {
  const std::string root = store_.Benchmark().Path();
  const std::string elsewhere = root + "/elsewhere";
  std::filesystem::create_directories(elsewhere);

  // The store folder itself as a link: refused, nothing written there.
  std::filesystem::create_directory_symlink(elsewhere, store_.Folder());
  // A link in place of the store folder is refused, and no records file appears in its target.
  EXPECT_EQ(-1, HaldrinAppend("MEASURE,s,o,1,100"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/records"));
  std::filesystem::remove(store_.Folder());

  // The record file as a link: refused, its target untouched.
  std::filesystem::create_directory(store_.Folder());
  WriteRaw(elsewhere + "/target", "");
  std::filesystem::create_symlink(elsewhere + "/target", store_.Records());
  // A records file that is a link is refused for both writing and reading, and its target keeps
  // its zero size.
  EXPECT_EQ(-1, HaldrinAppend("MEASURE,s,o,1,100"));
  EXPECT_EQ(-1, GetCount(LoggerKey().c_str()));
  EXPECT_EQ(0u, std::filesystem::file_size(elsewhere + "/target"));
  std::filesystem::remove(store_.Records());

  // A folder others may write to is refused and left as it is: it may be a
  // shared folder named by HALDRIN_DIR.
  for (mode_t mode : {01777, 0775, 0757}) {
    // Modes 01777, 0775 and 0757 each let group or others write, with or without the sticky bit.
    // Writing and reading both fail, and the mode is left as it was rather than tightened.
    chmod(store_.Folder().c_str(), mode);
    EXPECT_EQ(-1, HaldrinAppend("MEASURE,s,o,1,100")) << std::oct << mode;
    EXPECT_EQ(-1, GetCount(LoggerKey().c_str())) << std::oct << mode;
    struct stat info {};
    ASSERT_EQ(0, stat(store_.Folder().c_str(), &info));
    EXPECT_EQ(mode, info.st_mode & 07777);
  }
  // 0755 lets others read but not write and is accepted, so only the write bits decide.
  chmod(store_.Folder().c_str(), 0755);
  EXPECT_EQ(0, HaldrinAppend("MEASURE,s,o,1,100"));
}

// However HALDRIN_DIR spells a folder that is a link, the link is not
// followed; the same spellings of a real folder of ours work.
TEST_F(HaldrinLibraryTest, StoreFolderCheckHoldsForEverySpellingOfTheName) {
  const std::string root = store_.Benchmark().Path();
  const std::string elsewhere = root + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(root + "/real");
  // "link" points to a sibling folder. Slashes, "." and ".." are added around it and around the
  // real folder "real".
  std::filesystem::create_directory_symlink(elsewhere, root + "/link");
  struct Case {
    std::string folder;
    bool accepted;
    std::string records;  // where an accepted record goes
  } cases[] = {
      {root + "/link", false, ""},
      {root + "/link/", false, ""},
      {root + "/link//", false, ""},
      {root + "/link/.", false, ""},
      {root + "/./link/./", false, ""},
      {root + "//link/.//.", false, ""},
      {root + "/real/..", false, ""},
      {root + "/real/", true, root + "/real/records"},
      {root + "/./real/.", true, root + "/real/records"},
      {root + "/link/../real//", true, root + "/real/records"},
  };
  for (const Case& c : cases) {
    haldrin_test::ScopedEnv folder("HALDRIN_DIR", c.folder.c_str());
    // A name that still ends at the link is refused, and so is one ending in "..". A name that
    // passes through the link and then ".." to "real" is accepted.
    EXPECT_EQ(c.accepted ? 0 : -1, HaldrinAppend("MEASURE,s,o,1,100")) << c.folder;
    // An accepted case reads exactly one record because its records file is removed before the
    // next case. A refused case reads -1.
    EXPECT_EQ(c.accepted ? 1 : -1, GetCount(LoggerKey().c_str())) << c.folder;
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/records")) << c.folder;
    if (c.accepted) {
      EXPECT_TRUE(std::filesystem::is_regular_file(c.records)) << c.folder;
      std::filesystem::remove(c.records);
    }
  }
}

TEST_F(HaldrinLibraryTest, FirstSessionEmptiesTheStoreAndLaterOnesJoinIt) {
  const std::string key = LoggerKey();
  ASSERT_EQ(0, HaldrinAppend("MEASURE,old,o,1,100"));

  // The first session opened while none is held empties the store, so the record appended before
  // it is gone.
  HaldrinSession* running = HaldrinOpenSession(key.c_str());
  ASSERT_NE(nullptr, running);
  EXPECT_EQ(0, GetCount(key.c_str())) << "a new scenario starts empty";
  ASSERT_EQ(0, HaldrinAppend("MEASURE,new,o,1,100"));

  // A request refused while the scenario runs opens and closes a session.
  HaldrinSession* refused = HaldrinOpenSession(key.c_str());
  ASSERT_NE(nullptr, refused);
  HaldrinCloseSession(refused);
  EXPECT_EQ(1, GetCount(key.c_str())) << "the running scenario keeps its records";

  // Another process's session joins as well.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child exits 0 only if it gets a session and the store still holds the one record, so
    // another process's open joins the held store instead of emptying it.
    HaldrinSession* other = HaldrinOpenSession(key.c_str());
    _exit(other != nullptr && GetCount(key.c_str()) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(1, GetCount(key.c_str()));

  HaldrinCloseSession(running);
  // Once the holding session is closed, the next open empties the store again.
  HaldrinSession* next = HaldrinOpenSession(key.c_str());
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(0, GetCount(key.c_str())) << "the next scenario starts empty";
  HaldrinCloseSession(next);
  // Closing a null session is accepted.
  HaldrinCloseSession(nullptr);
}

// More than one read's worth of records, two of them longer than one read
// takes in, read back in order while a session holds the store (records added
// meanwhile included), out of order, and again once no session holds it.
TEST_F(HaldrinLibraryTest, ReadsBackEveryRecordOfALargeStore) {
  const std::string key = LoggerKey();
  HaldrinSession* session = HaldrinOpenSession(key.c_str());
  ASSERT_NE(nullptr, session);
  std::vector<std::string> expected;
  std::string bytes;
  for (int i = 0; i < 60000; ++i) {
    // Records 20000 and 40000 are 20 << 20 = 20,971,520 copies of one letter followed by their
    // index. Every seventh record ends in CR LF and the rest in LF, so both endings get parsed
    // across read boundaries.
    if (i == 20000 || i == 40000)
      expected.push_back(std::string(20 << 20, static_cast<char>('a' + i % 26)) + std::to_string(i));
    else
      expected.push_back("MEASURE,s,o," + std::to_string(i) + ",1");
    bytes += expected.back() + (i % 7 == 0 ? "\r\n" : "\n");
  }
  WriteRaw(store_.Records(), bytes);
  // Clearing bytes releases its roughly 40 MiB before the store is read back.
  bytes.clear();
  EXPECT_TRUE(AllRecords() == expected) << "in order, under a session";

  ASSERT_EQ(0, HaldrinAppend("MEASURE,late,o,1,1"));
  expected.push_back("MEASURE,late,o,1,1");
  ASSERT_EQ(static_cast<int>(expected.size()), GetCount(key.c_str()));
  // The lookups jump back and forth across the two long records and include 60000, the record
  // appended last. 60001 is then one past the end.
  for (int index : {60000, 5, 40000, 59999, 0, 20000, 20001})
    EXPECT_EQ(expected[index], GetLog(key.c_str(), index)) << index;
  EXPECT_STREQ("", GetLog(key.c_str(), 60001));

  HaldrinCloseSession(session);
  EXPECT_TRUE(AllRecords() == expected) << "in order, without a session";
}

TEST_F(HaldrinLibraryTest, ConcurrentWritersNeverMixTheirRecords) {
  constexpr int kWriters = 8;
  constexpr int kRecordsEach = 200;
  // Long records make a torn or interleaved write visible.
  const std::string padding(3000, 'x');
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kRecordsEach; ++i) {
        // Each record carries its writer number, the 3000-byte padding and its own index, so all 8
        // × 200 records are distinct and any interleaving breaks the prefix checked below.
        std::string record = "MEASURE," + std::to_string(writer) + "," + padding + "," + std::to_string(i) + ",1";
        if (HaldrinAppend(record.c_str()) != 0) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> records = AllRecords();
  ASSERT_EQ(static_cast<size_t>(kWriters * kRecordsEach), records.size());
  std::set<std::string> distinct;
  for (const std::string& record : records) {
    // Searching from offset 8, just past "MEASURE,", finds the comma after the writer number. The
    // record must then go on with exactly the padding and a comma.
    std::string::size_type writerEnd = record.find(',', 8);
    ASSERT_NE(std::string::npos, writerEnd) << record.substr(0, 40);
    std::string expectedStart = record.substr(0, writerEnd + 1) + padding + ",";
    ASSERT_EQ(0u, record.rfind(expectedStart, 0)) << record.substr(0, 40);
    distinct.insert(record);
  }
  // Together with the count above, equal sizes mean each of the 1600 records appears exactly once.
  EXPECT_EQ(records.size(), distinct.size());
}

}  // namespace

namespace {

// The store refuses to grow past its limit, and a larger file written by
// something else is refused before a byte of it is read.
TEST_F(HaldrinLibraryTest, KeepsTheRecordFileWithinItsSizeLimit) {
  const std::string key = LoggerKey();
  ASSERT_EQ(0, HaldrinAppend("MEASURE,s,o,1,100"));
  // Sparse: the size is all the limit looks at.
  std::filesystem::resize_file(store_.Records(), HALDRIN_MAX_RECORDS_BYTES - 20);
  // "MEASURE,s,o,2,200" plus its LF is 18 bytes, which brings the file to 2 under the limit. The
  // next 18-byte record would pass the limit by 16, so it is refused whole and the size stays
  // there.
  EXPECT_EQ(0, HaldrinAppend("MEASURE,s,o,2,200")) << "18 bytes still fit";
  EXPECT_EQ(-1, HaldrinAppend("MEASURE,s,o,3,300")) << "past the limit";
  EXPECT_EQ(HALDRIN_MAX_RECORDS_BYTES - 2, std::filesystem::file_size(store_.Records()));

  // One byte over the limit and 1 << 40 bytes both make reads fail with -1. The file is sparse, so
  // even the larger size costs no disk space.
  for (const uintmax_t size : {uintmax_t{HALDRIN_MAX_RECORDS_BYTES} + 1, uintmax_t{1} << 40}) {
    std::filesystem::resize_file(store_.Records(), size);
    EXPECT_EQ(-1, GetCount(key.c_str())) << size << " bytes are refused by their size, not read";
    EXPECT_STREQ("", GetLog(key.c_str(), 0)) << size;
  }
  // Truncating to zero brings the file back within its limit.
  std::filesystem::resize_file(store_.Records(), 0);
  ASSERT_EQ(0, HaldrinAppend("MEASURE,s,o,4,400"));
  EXPECT_EQ(1, GetCount(key.c_str())) << "a store back within its limit reads again";
}

}  // namespace
