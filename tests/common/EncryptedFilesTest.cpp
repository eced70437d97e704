#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "common/EncryptedFiles.h"
#include "common/KeyTable.h"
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
};

TEST_F(EncryptedFilesTest, DecryptThenRestoreGivesEveryByteBack) {
  const std::vector<Shipped> files = {
      {"Scenarios/A/run.sh", "#!/bin/sh\necho run\n", 0755},
      {"Scenarios/A/data.bin", std::string("\0\x01\xff", 3) + std::string(30, 'x'), 0640},
      {"Scenarios/B/empty", "", 0600},
  };
  Ship(files);

  ASSERT_TRUE(DecryptFiles(names_));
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
  ASSERT_TRUE(DecryptFiles(names_));
  EXPECT_EQ(Mode(dir_.File("tool")), 0755u);
}

TEST_F(EncryptedFilesTest, StoredNamesWithBackslashesAreExpanded) {
  Ship({{"Scenarios/C/w.dat", "plain", 0644}});
  wxArrayString windowsNames;
  windowsNames.Add("%BENCHMARK_DIR%\\Scenarios\\C\\w.dat");
  ASSERT_TRUE(DecryptFiles(windowsNames));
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
    EXPECT_FALSE(DecryptFiles(names_, decrypt)) << c.name;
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
  ASSERT_TRUE(DecryptFiles(names_));
  ASSERT_TRUE(dir_.WriteFile("w.dat", "changed by a workload"));

  ASSERT_TRUE(DecryptFiles(names_));
  EXPECT_EQ(dir_.ReadFile("w.dat"), "the real content");
  EXPECT_EQ(dir_.ReadFile("w.dat.enc"), cipher_["w.dat"]);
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
