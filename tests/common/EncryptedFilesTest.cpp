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

  ASSERT_TRUE(RestoreEncryptedFiles(names_, hashes_));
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
  ASSERT_TRUE(RestoreEncryptedFiles(windowsNames, hashes_));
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
    const FileDecryptor decrypt = [&](const ByteSource& read, const ByteSink& write) {
      return ++calls != c.failingDecryption && real(read, write);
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
    EXPECT_EQ(log.Count("does not resolve to a file inside BENCHMARK_DIR; it is not touched"), 1)
        << c.name << "\n" << log.Dump();
    wxArrayString notPutBack;
    EXPECT_FALSE(RestoreEncryptedFiles(names, hashes, &notPutBack)) << c.name;
    ASSERT_EQ(notPutBack.size(), 1u) << c.name;
    EXPECT_TRUE(log.Contains("RestoreEncryptedFiles: " + notPutBack[0] + "; it is not put back"))
        << c.name << "\n" << log.Dump();
    // A link at the name is an entry of a folder inside: it is not followed,
    // and with no encrypted form beside it nothing is put back.
    const bool linkInside = c.stored == "%BENCHMARK_DIR%/linked-file";
    EXPECT_EQ(notPutBack[0].Contains("does not resolve to a file inside BENCHMARK_DIR"), !linkInside)
        << c.name << ": " << notPutBack[0];
    EXPECT_EQ(notPutBack[0].Contains("is a symbolic link and its encrypted form"), linkInside)
        << c.name << ": " << notPutBack[0];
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

// Putting back takes only an encrypted form whose digest the scenario lists:
// anything else planted as F.enc stays where it is and F is left alone.
TEST_F(EncryptedFilesTest, RestoreHandlesEachCombinationOfPlainAndEncryptedForm) {
  struct Case {
    const char* name;
    const char* plain;      // content of F, or null when absent
    const char* encrypted;  // content of F.enc, or null when absent
    bool listed;            // whether the hash of "cipher" is listed for F
    bool restored;          // the result
    const char* expected;   // content of F afterwards, or null when absent
    const char* leftEnc;    // content of F.enc afterwards, or null when absent
  };
  const Case cases[] = {
      {"both forms", "plain", "cipher", true, true, "cipher", nullptr},
      {"only the encrypted form", nullptr, "cipher", true, true, "cipher", nullptr},
      {"only the plain form (never decrypted)", "plain", nullptr, true, true, "plain", nullptr},
      {"neither form (its folder moved away)", nullptr, nullptr, true, false, nullptr, nullptr},
      {"planted beside the shipped file", "cipher", "planted", true, false, "cipher", "planted"},
      {"planted beside the plain file", "plain", "planted", true, false, "plain", "planted"},
      {"no hash listed", "plain", "cipher", false, false, "plain", "cipher"},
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
    ListedHashes hashes;
    ASSERT_TRUE(dir_.WriteFile("cipher.ref", "cipher"));
    if (c.listed) hashes[names[0]] = HashFile(Text(dir_.File("cipher.ref")));

    testing_support::CapturingLog log;
    EXPECT_EQ(RestoreEncryptedFiles(names, hashes), c.restored) << c.name;
    EXPECT_EQ(Exists(plain), c.expected != nullptr) << c.name;
    if (c.expected != nullptr) {
      EXPECT_EQ(dir_.ReadFile("f"), c.expected) << c.name;
    }
    EXPECT_EQ(Exists(plain + ".enc"), c.leftEnc != nullptr) << c.name;
    if (c.leftEnc != nullptr) {
      EXPECT_EQ(dir_.ReadFile("f.enc"), c.leftEnc) << c.name;
      EXPECT_TRUE(log.Contains("RestoreEncryptedFiles: " + plain + ".enc does not match the hash listed for " +
                               plain + "; it is not put back"))
          << c.name << "\n" << log.Dump();
    }
  }
}

// A link found at a protected file's name or at its encrypted form's name,
// pointing out of the benchmark folder, inside it or nowhere. Putting back
// replaces a link at F by the encrypted form it checked (the link itself,
// never what it points to); a link at F.enc is never read through, so
// nothing goes back. What cannot be put back is named with its reason, in
// the log and to the caller. Decrypting refuses a link that leads out and
// names the very file that is the link.
TEST_F(EncryptedFilesTest, LinkAtAProtectedNameIsReplacedOrNamedWithItsReason) {
  testing_support::TempBenchmarkDir outside;
  wxSetEnv("BENCHMARK_DIR", dir_.PathText());
  enum class At { kPlain, kEncrypted };
  const struct {
    const char* name;
    At at;
    const char* target;  // "outside", "inside" (a file of the folder), or "nowhere"
    bool withEncryptedForm;
    bool restored;
    const char* why;  // the text that says why not, F standing for each "%s"; "" when put back
  } cases[] = {
      {"link to a file outside at F", At::kPlain, "outside", true, true, ""},
      {"link to a file inside at F", At::kPlain, "inside", true, true, ""},
      {"dangling link at F", At::kPlain, "nowhere", true, true, ""},
      {"link at F, no encrypted form", At::kPlain, "outside", false, false,
       "%s is a symbolic link and its encrypted form %s.enc is not there"},
      {"link to a file outside at F.enc", At::kEncrypted, "outside", true, false,
       "%s.enc is a symbolic link, not the encrypted form listed for %s"},
      {"link to a file inside at F.enc", At::kEncrypted, "inside", true, false,
       "%s.enc is a symbolic link, not the encrypted form listed for %s"},
  };
  for (const auto& c : cases) {
    cipher_.clear();
    names_.clear();
    hashes_.clear();
    const std::string folder = "case" + std::to_string(&c - cases);
    const std::string relative = folder + "/w.c";
    Ship({{relative, "int main() { return 0; }\n", 0644}});
    ASSERT_TRUE(DecryptFiles(names_, hashes_)) << c.name;
    const std::string plain = dir_.File(relative);
    // What the link points to holds the true encrypted form: following it
    // would put something back.
    ASSERT_TRUE(outside.WriteFile(folder + "/target", cipher_[relative]));
    ASSERT_TRUE(dir_.WriteFile(folder + "/inside", cipher_[relative]));
    const std::string target = std::string(c.target) == "outside" ? outside.File(folder + "/target")
                               : std::string(c.target) == "inside" ? dir_.File(folder + "/inside")
                                                                   : dir_.File(folder + "/nowhere");
    const std::string linked = c.at == At::kPlain ? plain : plain + ".enc";
    std::filesystem::remove(linked);
    std::filesystem::create_symlink(target, linked);
    if (!c.withEncryptedForm) std::filesystem::remove(plain + ".enc");

    testing_support::CapturingLog log;
    wxArrayString notPutBack;
    EXPECT_EQ(RestoreEncryptedFiles(names_, hashes_, &notPutBack), c.restored) << c.name << "\n" << log.Dump();
    if (c.restored) {
      EXPECT_TRUE(notPutBack.empty()) << c.name;
      EXPECT_FALSE(std::filesystem::is_symlink(plain)) << c.name;
      EXPECT_EQ(dir_.ReadFile(relative), cipher_[relative]) << c.name;
      EXPECT_FALSE(Exists(plain + ".enc")) << c.name;
    } else {
      ASSERT_EQ(notPutBack.size(), 1u) << c.name;
      EXPECT_EQ(notPutBack[0], wxString::Format(c.why, Text(plain), Text(plain))) << c.name;
      EXPECT_TRUE(log.Contains("RestoreEncryptedFiles: " + notPutBack[0] + "; it is not put back"))
          << c.name << "\n" << log.Dump();
      EXPECT_TRUE(std::filesystem::is_symlink(linked)) << c.name << ": the link is left as it is";
    }
    EXPECT_EQ(outside.ReadFile(folder + "/target"), cipher_[relative]) << c.name;
    EXPECT_EQ(dir_.ReadFile(folder + "/inside"), cipher_[relative]) << c.name;
    EXPECT_FALSE(Exists(dir_.File(folder + "/nowhere"))) << c.name;

    // Decrypting again with the link still there: one leading out is
    // refused, naming the file that is the link.
    if (!std::filesystem::is_symlink(linked) || std::string(c.target) != "outside") continue;
    log.Clear();
    EXPECT_FALSE(DecryptFiles(names_, hashes_)) << c.name;
    EXPECT_TRUE(log.Contains("DecryptFiles: " + Text(linked) +
                             " does not resolve to a file inside BENCHMARK_DIR; it is not touched"))
        << c.name << "\n" << log.Dump();
    EXPECT_EQ(outside.ReadFile(folder + "/target"), cipher_[relative]) << c.name;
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
  ListedHashes hashes;
  hashes[names[0]] = HashFile(Text(dir_.File("blocked.enc")));
  hashes[names[1]] = HashFile(Text(dir_.File("g.enc")));

  EXPECT_FALSE(RestoreEncryptedFiles(names, hashes));
  EXPECT_EQ(dir_.ReadFile("blocked.enc"), "cipher one");
  EXPECT_EQ(dir_.ReadFile("g"), "cipher two");
  EXPECT_FALSE(Exists(dir_.File("g.enc")));
}

// What another process swaps into the path between the checks and the
// renames and writes (from the hook, at exactly that moment) never leads the
// operation out of the benchmark folder: files elsewhere keep their bytes and
// permissions, and nothing there is renamed.
TEST_F(EncryptedFilesTest, SwapsBetweenCheckAndUseChangeNothingOutside) {
  testing_support::TempBenchmarkDir outside;
  wxSetEnv("BENCHMARK_DIR", dir_.PathText());
  enum class Operation { kDecrypt, kDecryptLeftover, kRestore };
  enum class Swap { kFolderForLink, kFileForLink, kEncryptedFormForLink };
  struct Case {
    const char* name;
    Operation operation;
    Swap swap;
  };
  const Case cases[] = {
      {"decrypt, folder swapped for a link elsewhere", Operation::kDecrypt, Swap::kFolderForLink},
      {"decrypt, file swapped for a link elsewhere", Operation::kDecrypt, Swap::kFileForLink},
      {"decrypt of a leftover, plain file swapped for a link elsewhere", Operation::kDecryptLeftover,
       Swap::kFileForLink},
      {"decrypt of a leftover, encrypted form swapped for a link elsewhere", Operation::kDecryptLeftover,
       Swap::kEncryptedFormForLink},
      {"decrypt of a leftover, folder swapped for a link elsewhere", Operation::kDecryptLeftover,
       Swap::kFolderForLink},
      {"restore, folder swapped for a link elsewhere", Operation::kRestore, Swap::kFolderForLink},
      {"restore, encrypted form swapped for a link elsewhere", Operation::kRestore, Swap::kEncryptedFormForLink},
      {"restore, plain file swapped for a link elsewhere", Operation::kRestore, Swap::kFileForLink},
  };
  for (const Case& c : cases) {
    cipher_.clear();
    names_.clear();
    hashes_.clear();
    const std::string folder = "case" + std::to_string(&c - cases);
    Ship({{folder + "/w.c", "int main() { return 0; }\n", 0644}});
    const std::string victimFolder = outside.File(folder);
    ASSERT_TRUE(outside.WriteFile(folder + "/w.c", "outside plain"));
    ASSERT_TRUE(outside.WriteFile(folder + "/w.c.enc", cipher_[folder + "/w.c"]));
    for (const char* name : {"/w.c", "/w.c.enc"}) ASSERT_EQ(::chmod((victimFolder + name).c_str(), 0600), 0);
    if (c.operation != Operation::kDecrypt) {
      ASSERT_TRUE(DecryptFiles(names_, hashes_)) << c.name;
    }
    const std::string here = dir_.File(folder);
    SetProtectedFileHook([&](const wxString&) {
      std::error_code ignored;
      switch (c.swap) {
        case Swap::kFolderForLink:
          std::filesystem::rename(here, here + ".moved");
          std::filesystem::create_directory_symlink(victimFolder, here);
          break;
        case Swap::kFileForLink:
          std::filesystem::remove(here + "/w.c", ignored);
          std::filesystem::create_symlink(victimFolder + "/w.c", here + "/w.c");
          break;
        case Swap::kEncryptedFormForLink:
          std::filesystem::remove(here + "/w.c.enc", ignored);
          std::filesystem::create_symlink(victimFolder + "/w.c.enc", here + "/w.c.enc");
          break;
      }
    });
    testing_support::CapturingLog log;
    if (c.operation == Operation::kRestore) {
      RestoreEncryptedFiles(names_, hashes_);
    } else {
      DecryptFiles(names_, hashes_);
    }
    SetProtectedFileHook(nullptr);

    EXPECT_EQ(outside.ReadFile(folder + "/w.c"), "outside plain") << c.name;
    EXPECT_EQ(outside.ReadFile(folder + "/w.c.enc"), cipher_[folder + "/w.c"]) << c.name;
    for (const char* name : {"/w.c", "/w.c.enc"})
      EXPECT_EQ(Mode(victimFolder + name), 0600u) << c.name << ": " << name;
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(victimFolder)) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 2u) << c.name << ": nothing added or renamed outside";
  }
}

}  // namespace
