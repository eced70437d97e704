/*
 * Tests EncryptFile against a reference ciphertext, a round trip through DecryptFile over many
 * lengths and its failure cases, plus KeyRoleFromName's mapping of role names. Each test writes
 * its files into a TempBenchmarkDir and reads the output back with ReadAll.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tools/support/FileEncryption.h"
#include "tools/support/KeyRoleName.h"

namespace {

using testing_support::TempBenchmarkDir;

const wxString kPassphrase = "0123456789abcdef0123456789abcdef";
const wxString kSalt = "fedcba9876543210fedcba9876543210";
// AES-128-CFB of "The quick brown fox jumps over 33" under the key and vector
// derived from the texts above, computed with the OpenSSL command line.
const char kCipher33Hex[] = "ff348598383ae06cf393760ea4a14625f25b56b4886a3b3d91a331e40485576998";

// Binary mode keeps every byte unchanged; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

wxString Text(const std::string& path) { return wxString::FromUTF8(path); }

TEST(EncryptFileTest, MatchesReferenceCipher) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("plain", "The quick brown fox jumps over 33"));
  ASSERT_TRUE(EncryptFile(Text(dir.File("plain")), Text(dir.File("plain.enc")), kPassphrase, kSalt));
  const std::string cipher = ReadAll(dir.File("plain.enc"));
  EXPECT_EQ(BytesToHex(reinterpret_cast<const uint8_t*>(cipher.data()), cipher.size()), kCipher33Hex);
}

TEST(EncryptFileTest, DecryptFileGivesEveryLengthBack) {
  TempBenchmarkDir dir;
  // Lengths either side of 16 and of 64 * 1024 bytes, plus zero; the output size must equal the
  // input size each time.
  for (size_t length : {0, 1, 15, 16, 17, 33, 64 * 1024, 64 * 1024 + 1, 300000}) {
    std::string plain(length, '\0');
    // A varying byte pattern makes a misplaced or dropped byte show in the comparison, e.g. byte
    // 20 holds 260 % 256 = 4.
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 13 % 256);
    ASSERT_TRUE(dir.WriteFile("plain", plain));
    ASSERT_TRUE(EncryptFile(Text(dir.File("plain")), Text(dir.File("plain.enc")), GetKey(KEY_DECRYPT_PASSPHRASE),
                            GetKey(KEY_DECRYPT_SALT)))
        << length;
    EXPECT_EQ(ReadAll(dir.File("plain.enc")).size(), length);
    ASSERT_TRUE(DecryptFile(Text(dir.File("plain.enc")), Text(dir.File("back")), GetKey(KEY_DECRYPT_PASSPHRASE),
                            GetKey(KEY_DECRYPT_SALT)))
        << length;
    EXPECT_TRUE(ReadAll(dir.File("back")) == plain) << length << " bytes";
  }
}

TEST(EncryptFileTest, FailsWithoutWritingOutput) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("plain", "x"));
  // A missing input file, an empty salt and an output folder that does not exist must each fail,
  // and none of them may leave out.enc behind.
  EXPECT_FALSE(EncryptFile(Text(dir.File("missing")), Text(dir.File("out.enc")), kPassphrase, kSalt));
  EXPECT_FALSE(EncryptFile(Text(dir.File("plain")), Text(dir.File("out.enc")), kPassphrase, ""));
  EXPECT_FALSE(EncryptFile(Text(dir.File("plain")), Text(dir.File("none/out.enc")), kPassphrase, kSalt));
  EXPECT_FALSE(std::ifstream(dir.File("out.enc")).good());
}

// Role names must match exactly, so "Logger" and the empty name are unknown; the returned role is
// checked only for known names.
TEST(KeyRoleNameTest, NamesEveryRole) {
  struct Case {
    const char* name;
    bool known;
    int role;
  };
  const Case cases[] = {
      {"signing", true, KEY_DOCUMENT_SIGNING}, {"old-results", true, KEY_OLD_RESULTS},
      {"passphrase", true, KEY_DECRYPT_PASSPHRASE}, {"salt", true, KEY_DECRYPT_SALT},
      {"logger", true, KEY_LOGGER}, {"Logger", false, 0}, {"", false, 0},
  };
  for (const Case& c : cases) {
    int role = -1;
    EXPECT_EQ(KeyRoleFromName(c.name, role), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(role, c.role) << c.name;
    }
  }
}

}  // namespace
