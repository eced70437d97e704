#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/utils.h>

#include "common/Crypto.h"
#include "common/EncryptedFiles.h"
#include "common/KeyTable.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tools/support/FileEncryption.h"

namespace {

using testing_support::TempBenchmarkDir;

wxString Text(const std::string& path) { return wxString::FromUTF8(path); }

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

unsigned Mode(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Workload files shipped the way an installation holds them: encrypted under
// their own names, referred to by stored names below %BENCHMARK_DIR%.
class EncryptedFilesTest : public ::testing::Test {
 protected:
  struct Shipped {
    std::string relative;
    std::string plain;
    unsigned mode;
  };

  void Ship(const std::vector<Shipped>& files) {
    for (const Shipped& file : files) {
      const std::string path = dir_.File(file.relative);
      ASSERT_TRUE(dir_.WriteFile(file.relative, file.plain));
      ASSERT_TRUE(EncryptFile(Text(path), Text(path + ".ship"), GetKey(KEY_DECRYPT_PASSPHRASE),
                              GetKey(KEY_DECRYPT_SALT)))
          << file.relative;
      std::filesystem::rename(path + ".ship", path);
      ASSERT_EQ(::chmod(path.c_str(), file.mode), 0);
      cipher_[file.relative] = dir_.ReadFile(file.relative);
      ASSERT_EQ(cipher_[file.relative].size(), file.plain.size());
      names_.Add("%BENCHMARK_DIR%/" + Text(file.relative));
      hashes_[names_.Last()] = HashFile(Text(path));
    }
  }

  // Every shipped file in its encrypted form under its own name, no ".enc".
  void ExpectAllEncrypted(const char* when) {
    for (const auto& [relative, cipher] : cipher_) {
      EXPECT_EQ(dir_.ReadFile(relative), cipher) << when << ": " << relative;
      EXPECT_FALSE(Exists(dir_.File(relative + ".enc"))) << when << ": " << relative;
    }
  }

  TempBenchmarkDir dir_;
  std::map<std::string, std::string> cipher_;
  wxArrayString names_;
  // What a scenario lists for the shipped files: the digest of each as
  // shipped, encrypted.
  ListedHashes hashes_;
};

TEST_F(EncryptedFilesTest, DecryptThenRestoreGivesEveryByteBack) {
  const std::vector<Shipped> files = {
      {"Scenarios/A/run.sh", "#!/bin/sh\necho run\n", 0755},
      {"Scenarios/A/data.bin", std::string("\0\x01\xff", 3) + std::string(30, 'x'), 0640},
      {"Scenarios/B/empty", "", 0600},
  };
  Ship(files);

  ASSERT_TRUE(DecryptFiles(names_, hashes_));
  for (const Shipped& file : files) {
    EXPECT_EQ(dir_.ReadFile(file.relative), file.plain) << file.relative;
    EXPECT_EQ(dir_.ReadFile(file.relative + ".enc"), cipher_[file.relative]) << file.relative;
    EXPECT_EQ(Mode(dir_.File(file.relative)), file.mode) << file.relative;
  }

  ASSERT_TRUE(RestoreEncryptedFiles(names_));
  ExpectAllEncrypted("after restore");
  for (const Shipped& file : files) EXPECT_EQ(Mode(dir_.File(file.relative)), file.mode) << file.relative;
}

TEST_F(EncryptedFilesTest, DecryptedProgramDoesNotInheritSetUserId) {
  Ship({{"tool", "#!/bin/sh\n", 04755}});
  ASSERT_TRUE(DecryptFiles(names_, hashes_));
  EXPECT_EQ(Mode(dir_.File("tool")), 0755u);
}

TEST_F(EncryptedFilesTest, StoredNamesWithBackslashesAreExpanded) {
  Ship({{"Scenarios/C/w.dat", "plain", 0644}});
  wxArrayString windowsNames;
  windowsNames.Add("%BENCHMARK_DIR%\\Scenarios\\C\\w.dat");
  ASSERT_TRUE(DecryptFiles(windowsNames, hashes_));
  EXPECT_EQ(dir_.ReadFile("Scenarios/C/w.dat"), "plain");
  ASSERT_TRUE(RestoreEncryptedFiles(windowsNames));
  ExpectAllEncrypted("after restore");
}

TEST_F(EncryptedFilesTest, FailureAnywhereLeavesEveryFileEncrypted) {
  struct Case {
    const char* name;
    int failingDecryption;  // 1-based, 0: none fails
    const char* missingFile;
  };
  const Case cases[] = {
      {"second of three cannot be decrypted", 2, nullptr},
      {"last of three cannot be decrypted", 3, nullptr},
      {"second of three is missing", 0, "f2"},
  };
  for (const Case& c : cases) {
    cipher_.clear();
    names_.clear();
    hashes_.clear();
    const std::string folder = std::string(c.name) + "/";
    Ship({{folder + "f1", "one", 0644}, {folder + "f2", "two", 0644}, {folder + "f3", "three", 0644}});
    if (c.missingFile != nullptr) {
      const std::string missing = folder + c.missingFile;
      std::filesystem::remove(dir_.File(missing));
      cipher_.erase(missing);
    }
    int calls = 0;
    const FileDecryptor real = DefaultFileDecryptor();
    const FileDecryptor decrypt = [&](const wxString& encrypted, const wxString& output) {
      return ++calls != c.failingDecryption && real(encrypted, output);
    };
    EXPECT_FALSE(DecryptFiles(names_, hashes_, decrypt)) << c.name;
    ExpectAllEncrypted(c.name);
    if (c.missingFile != nullptr) {
      const std::string missing = dir_.File(folder + c.missingFile);
      EXPECT_FALSE(Exists(missing)) << c.name;
      EXPECT_FALSE(Exists(missing + ".enc")) << c.name;
    }
  }
}

TEST_F(EncryptedFilesTest, LeftoverEncryptedFormIsDecryptedOverPlainFile) {
  Ship({{"w.dat", "the real content", 0644}});
  // An earlier run ended between decrypting and restoring.
  ASSERT_TRUE(DecryptFiles(names_, hashes_));
  ASSERT_TRUE(dir_.WriteFile("w.dat", "changed by a workload"));

  ASSERT_TRUE(DecryptFiles(names_, hashes_));
  EXPECT_EQ(dir_.ReadFile("w.dat"), "the real content");
  EXPECT_EQ(dir_.ReadFile("w.dat.enc"), cipher_["w.dat"]);
}

// Decrypting takes only bytes whose digest the scenario lists: an encrypted
// form found beside the file is used when it is the one shipped, and refused
// otherwise before anything is renamed.
TEST_F(EncryptedFilesTest, OnlyAnEncryptedFormWithTheListedDigestIsDecrypted) {
  const std::string evil = "#!/bin/sh\necho planted\n";
  ASSERT_TRUE(dir_.WriteFile("evil.plain", evil));
  ASSERT_TRUE(EncryptFile(Text(dir_.File("evil.plain")), Text(dir_.File("evil.cipher")), GetKey(KEY_DECRYPT_PASSPHRASE),
                          GetKey(KEY_DECRYPT_SALT)));
  const std::string planted = dir_.ReadFile("evil.cipher");
  struct Case {
    const char* name;
    bool decryptFirst;     // a run decrypted them and never put them back
    const char* plantEnc;   // file of the set that gets the planted cipher as its ".enc", or null
    const char* plantFile;  // file of the set that is itself replaced by the planted cipher, or null
    bool listHashes;
    bool accepted;
  };
  const Case cases[] = {
      {"true leftover of an interrupted run", true, nullptr, nullptr, true, true},
      {"planted beside the first file", false, "a", nullptr, true, false},
      {"planted beside the last file", false, "c", nullptr, true, false},
      {"planted over a true leftover", true, "b", nullptr, true, false},
      {"true leftover but no hash listed", true, nullptr, nullptr, false, false},
      {"the file itself replaced", false, nullptr, "b", true, false},
  };
  for (const Case& c : cases) {
    cipher_.clear();
    names_.clear();
    hashes_.clear();
    const std::string folder = std::string("s") + std::to_string(&c - cases + 1) + "/";
    Ship({{folder + "a", "one", 0644}, {folder + "b", "two", 0644}, {folder + "c", "three", 0644}});
    if (c.decryptFirst) {
      ASSERT_TRUE(DecryptFiles(names_, hashes_)) << c.name;
    }
    if (c.plantEnc != nullptr) {
      ASSERT_TRUE(dir_.WriteFile(folder + c.plantEnc + ".enc", planted)) << c.name;
    }
    if (c.plantFile != nullptr) {
      ASSERT_TRUE(dir_.WriteFile(folder + c.plantFile, planted)) << c.name;
    }
    if (!c.listHashes) hashes_.clear();
    std::map<std::string, std::string> before;
    for (const auto& [relative, cipher] : cipher_) {
      for (const std::string& name : {relative, relative + ".enc"})
        before[name] = Exists(dir_.File(name)) ? dir_.ReadFile(name) : "<none>";
    }

    testing_support::CapturingLog log;
    EXPECT_EQ(DecryptFiles(names_, hashes_), c.accepted) << c.name << "\n" << log.Dump();
    if (c.accepted) {
      EXPECT_EQ(dir_.ReadFile(folder + "a"), "one") << c.name;
      EXPECT_EQ(dir_.ReadFile(folder + "c"), "three") << c.name;
      continue;
    }
    EXPECT_TRUE(log.Contains("DecryptFiles: ")) << c.name;
    EXPECT_TRUE(log.Contains("nothing is decrypted")) << c.name << "\n" << log.Dump();
    for (const auto& [name, content] : before) {
      EXPECT_EQ(Exists(dir_.File(name)) ? dir_.ReadFile(name) : "<none>", content) << c.name << ": " << name;
    }
  }
}

// Names that decrypting and putting back act on stay inside the benchmark
// folder, however they are spelt; a name that leads out is refused with an
// error line naming it, and nothing outside is read, renamed or written.
TEST_F(EncryptedFilesTest, NamesThatLeadOutOfTheBenchmarkFolderAreRefused) {
  testing_support::TempBenchmarkDir outside;
  wxSetEnv("BENCHMARK_DIR", dir_.PathText());
  ASSERT_TRUE(outside.WriteFile("victim", "not ours"));
  ASSERT_TRUE(outside.WriteFile("victim.enc", "not ours either"));
  std::filesystem::create_directory_symlink(outside.Path(), dir_.File("linked-folder"));
  std::filesystem::create_symlink(outside.File("victim"), dir_.File("linked-file"));
  ASSERT_TRUE(dir_.WriteFile("Work/keep", "x"));
  const std::string outsideName = std::filesystem::path(outside.Path()).filename().string();

  struct Case {
    const char* name;
    std::string stored;
  } cases[] = {
      {"absolute name elsewhere", outside.File("victim")},
      {"parent steps", "%BENCHMARK_DIR%/../" + outsideName + "/victim"},
      {"parent steps with backslashes", "%BENCHMARK_DIR%\\Work\\..\\..\\" + outsideName + "\\victim"},
      {"a linked folder", "%BENCHMARK_DIR%/linked-folder/victim"},
      {"a link to a file elsewhere", "%BENCHMARK_DIR%/linked-file"},
      {"the folder itself", "%BENCHMARK_DIR%/Work/.."},
      {"a trailing slash", "%BENCHMARK_DIR%/Work/"},
  };
  for (const Case& c : cases) {
    wxArrayString names;
    names.Add(wxString::FromUTF8(c.stored));
    ListedHashes hashes;
    hashes[names[0]] = HashFile(Text(outside.File("victim.enc")));
    testing_support::CapturingLog log;
    EXPECT_FALSE(IsBenchmarkFileName(names[0])) << c.name;
    EXPECT_FALSE(DecryptFiles(names, hashes)) << c.name;
    EXPECT_FALSE(RestoreEncryptedFiles(names)) << c.name;
    EXPECT_EQ(log.Count("does not resolve to a file inside BENCHMARK_DIR; it is not touched"), 2)
        << c.name << "\n" << log.Dump();
    EXPECT_EQ(outside.ReadFile("victim"), "not ours") << c.name;
    EXPECT_EQ(outside.ReadFile("victim.enc"), "not ours either") << c.name;
  }

  // Parent steps and links that end inside are fine.
  std::filesystem::create_directory_symlink(dir_.File("Work"), dir_.File("linked-work"));
  for (const char* inside : {"%BENCHMARK_DIR%/Work/../Work/keep", "%BENCHMARK_DIR%/linked-work/keep",
                             "%BENCHMARK_DIR%/./Work//keep"}) {
    EXPECT_TRUE(IsBenchmarkFileName(inside)) << inside;
  }
}

TEST_F(EncryptedFilesTest, RestoreHandlesEachCombinationOfPlainAndEncryptedForm) {
  struct Case {
    const char* name;
    const char* plain;      // content of F, or null when absent
    const char* encrypted;  // content of F.enc, or null when absent
    const char* expected;   // content of F afterwards, or null when absent
  };
  const Case cases[] = {
      {"both forms", "plain", "cipher", "cipher"},
      {"only the encrypted form", nullptr, "cipher", "cipher"},
      {"only the plain form (never decrypted)", "plain", nullptr, "plain"},
      {"neither form", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::string plain = dir_.File("f");
    std::filesystem::remove(plain);
    std::filesystem::remove(plain + ".enc");
    if (c.plain != nullptr) {
      ASSERT_TRUE(dir_.WriteFile("f", c.plain));
    }
    if (c.encrypted != nullptr) {
      ASSERT_TRUE(dir_.WriteFile("f.enc", c.encrypted));
    }
    wxArrayString names;
    names.Add("%BENCHMARK_DIR%/f");

    EXPECT_TRUE(RestoreEncryptedFiles(names)) << c.name;
    EXPECT_EQ(Exists(plain), c.expected != nullptr) << c.name;
    if (c.expected != nullptr) {
      EXPECT_EQ(dir_.ReadFile("f"), c.expected) << c.name;
    }
    EXPECT_FALSE(Exists(plain + ".enc")) << c.name;
  }
}

TEST_F(EncryptedFilesTest, RestoreGoesOnAfterAFailedNameAndReportsIt) {
  // A folder in the way of the first name: its encrypted form cannot go back.
  ASSERT_TRUE(dir_.WriteFile("blocked/inside", "x"));
  ASSERT_TRUE(dir_.WriteFile("blocked.enc", "cipher one"));
  ASSERT_TRUE(dir_.WriteFile("g.enc", "cipher two"));
  wxArrayString names;
  names.Add("%BENCHMARK_DIR%/blocked");
  names.Add("%BENCHMARK_DIR%/g");

  EXPECT_FALSE(RestoreEncryptedFiles(names));
  EXPECT_EQ(dir_.ReadFile("blocked.enc"), "cipher one");
  EXPECT_EQ(dir_.ReadFile("g"), "cipher two");
  EXPECT_FALSE(Exists(dir_.File("g.enc")));
}

}  // namespace
