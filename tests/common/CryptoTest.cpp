/*
 * Checks the Crypto and KeyTable helpers against fixed reference results. The helpers covered are
 * hex formatting, SHA-1 over UTF-16LE text, a streamed digest of UTF-8 bytes, file hashing, key
 * stretching, key and IV derivation, AES-CFB file decryption and the per-role key table. Inputs
 * come from Crypto++ (through EncryptWithDerivedKey) or from files written into a temporary
 * benchmark folder. The decryption tests also require that a failed run leaves neither the old
 * output changed nor a partial or temporary file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "common/XmlText.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::TempBenchmarkDir;

// Reference values below were computed independently (Python hashlib for the
// digests and the stretching, the OpenSSL command line for AES-128-CFB).
const wxString kPassphrase = "0123456789abcdef0123456789abcdef";
const wxString kSalt = "fedcba9876543210fedcba9876543210";
// 33 bytes: two full 16-byte AES blocks and one byte more, so cutting it exercises partial blocks.
const char kPlain33[] = "The quick brown fox jumps over 33";
// The reference ciphertext of kPlain33 under the key and IV derived from kPassphrase and kSalt: 66
// hex digits, 33 bytes.
const char kCipher33Hex[] = "ff348598383ae06cf393760ea4a14625f25b56b4886a3b3d91a331e40485576998";

// Turns each pair of hex digits into one byte. An odd trailing digit is dropped by the i + 1
// bound, and stoi throws on a pair that is not hex.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

wxString Hex(const std::string& bytes) {
  return BytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Reads a whole file as raw bytes; a missing file gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file counts as present only if it can be opened for reading.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

std::set<std::string> FileNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Byte i is i * 7 mod 251, e.g. byte 36 is 252 % 251 = 1. The period 251 shares no factor with 16
// or 65536, so neighbouring blocks and 64 KB pieces never hold the same bytes.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// CFB mode needs no padding, so the ciphertext is exactly as long as the plaintext. DecryptFile
// must use this same derivation and mode for the round trips below to pass.
std::string EncryptWithDerivedKey(const std::string& plain) {
  uint8_t key[AES_KEY_BYTES];
  uint8_t iv[AES_IV_BYTES];
  EXPECT_TRUE(DeriveKeyAndIv(kPassphrase, kSalt, key, iv));
  CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption cipher(key, sizeof key, iv);
  std::string out(plain.size(), '\0');
  cipher.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()),
                     reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
  return out;
}

TEST(CryptoTest, BytesToHexIsLowercaseHighNibbleFirst) {
  const uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  // Each byte gives two lowercase digits, high nibble first: 0xAB gives "ab". A length of zero
  // gives empty text.
  EXPECT_EQ(BytesToHex(bytes, 3), "00abff");
  EXPECT_EQ(BytesToHex(bytes, 0), "");
}

TEST(CryptoTest, HashStringDigestsUtf16LECodeUnits) {
  struct Case {
    const char* name;
    wxString text;
    const char* sha1;
  };
  // The text is hashed as UTF-16LE code units, so "abc" hashes as six bytes, not three. Empty text
  // gives the SHA-1 of no bytes. A four-byte UTF-8 character enters as a surrogate pair. Hashing
  // stops at an embedded NUL, so "cd" adds nothing.
  const Case cases[] = {
      {"abc as 61 00 62 00 63 00", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
      {"empty text", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"BMP letters and a surrogate pair", wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
       "49f46da1cba7ba34f537df1487e4d9b5791efd6c"},
      {"stops at the first NUL", wxString("ab\0cd", 5), "5b4085401e259f3918fb1701d3d9399c2c8cce73"},
  };
  for (const Case& c : cases) EXPECT_EQ(HashString(c.text), c.sha1) << c.name;
}

// Fed in pieces of any size, UTF-8 bytes (broken ones included) give the
// digest of the text they decode to.
TEST(CryptoTest, Utf8TextSha1MatchesHashStringOfTheDecodedText) {
  // The cases hold broken, overlong, surrogate-encoded and out-of-range sequences, a sequence cut
  // at the end, and bytes after a NUL.
  const std::string cases[] = {
      "plain", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 end", "bad \xFF\xC3 \xE2\x82 \xF0\x9F\x98 lone",
      "overlong \xC0\xAF surrogate \xED\xA0\x80 big \xF4\x90\x80\x80", "cut \xF0\x9F",
      std::string("after NUL\0hidden", 16),
  };
  for (const std::string& bytes : cases) {
    const wxString expected = HashString(FromCString(bytes.data(), bytes.size()));
    // Pieces of 1 to 5 bytes split multi-byte sequences across Update calls, so the digest must
    // carry a partial sequence from one call to the next.
    for (size_t piece = 1; piece <= 5; ++piece) {
      Utf8TextSha1 digest;
      for (size_t at = 0; at < bytes.size(); at += piece)
        digest.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
      EXPECT_EQ(digest.Final(), expected) << bytes << " in pieces of " << piece;
    }
  }
  // With no Update at all, Final gives empty text, not the SHA-1 of no bytes that HashString("")
  // gives.
  EXPECT_EQ(Utf8TextSha1().Final(), "");
}

TEST(CryptoTest, TextToUtf16LEWritesSurrogatePairs) {
  std::vector<uint8_t> units = TextToUtf16LE(wxString::FromUTF8("a\xF0\x9F\x98\x80"));
  // "a" becomes 61 00, and the four-byte character becomes its high surrogate and then its low
  // surrogate, each unit little-endian.
  EXPECT_EQ(units, (std::vector<uint8_t>{0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(CryptoTest, HashFileDigestsTheBytes) {
  TempBenchmarkDir dir;
  struct Case {
    const char* name;
    std::string content;
    const char* sha1;
  };
  // HashFile digests raw bytes, so "abc" gives the plain SHA-1 of three bytes, unlike HashString.
  // 200003 = 3 * 65536 + 3395: three full 64 KB pieces and a tail of 3395 bytes.
  const Case cases[] = {
      {"three bytes", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"empty file", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"several 64 KB pieces and a tail", Pattern(200003), "5aef5c6ff45d019be289ed0b97eb312f47865221"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dir.WriteFile("hashed.bin", c.content)) << c.name;
    EXPECT_EQ(HashFile(wxString::FromUTF8(dir.File("hashed.bin"))), c.sha1) << c.name;
  }
}

TEST(CryptoTest, HashFileOfUnreadableFileIsEmpty) {
  TempBenchmarkDir dir;
  // A missing file and a folder both give empty text, not the digest of nothing.
  EXPECT_EQ(HashFile(wxString::FromUTF8(dir.File("missing.bin"))), "");
  EXPECT_EQ(HashFile(dir.PathText()), "") << "a folder is not a readable file";
}

TEST(CryptoTest, StretchKeyMatchesReference) {
  struct Case {
    size_t length;
    unsigned iterations;
    const char* hex;
  };
  // Each case gives the output length and the round count; the output must fill exactly out.size()
  // bytes.
  const Case cases[] = {
      {16, 1, "fd40b6335c6954332c0f9690cfffaed9"},
      {32, 2, "74040493f320f1f671253f1b412ab820291b98ca3f50d850ca4262f40cb1608a"},
      {45, 3,
       "4f4899bf6594aeb7f3454e744e77199f1bc0396f79c50a4533cd590f4ff3c95e7d9d011c0bf28e42bf4f5143f1"},
  };
  const uint8_t input[] = {'a', 'b', 'c'};
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.length);
    StretchKey(input, sizeof input, out.data(), out.size(), c.iterations);
    EXPECT_EQ(BytesToHex(out.data(), out.size()), c.hex) << c.length << " bytes, " << c.iterations << " rounds";
  }
}

TEST(CryptoTest, DeriveKeyUsesTheFirstHalfOfTheUtf16Form) {
  struct Case {
    const char* name;
    wxString key;
    const char* hex;
  };
  // Only the first half of the key's UTF-16LE bytes counts. For 32 characters that is 32 bytes,
  // the first 16 characters, so changing the last 16 leaves the key as it is. "a" has 2 bytes, so
  // only its one byte 0x61 counts.
  const Case cases[] = {
      {"32 hexadecimal characters", kPassphrase, "2eeb8773b6db56543672b011636db0e1"},
      {"only the last 16 characters differ", "0123456789abcdefffffffffffffffff", "2eeb8773b6db56543672b011636db0e1"},
      {"one character enters as one byte", "a", "b189b55bb28018baab1e07fe6f32d74c"},
  };
  for (const Case& c : cases) {
    uint8_t key[AES_KEY_BYTES] = {};
    ASSERT_TRUE(DeriveKey(c.key, key)) << c.name;
    EXPECT_EQ(BytesToHex(key, sizeof key), c.hex) << c.name;
  }
  // Left uninitialised: only the false return for an empty key is checked.
  uint8_t key[AES_KEY_BYTES];
  EXPECT_FALSE(DeriveKey("", key));
}

TEST(CryptoTest, DeriveKeyAndIvSplitsThirtyTwoStretchedBytes) {
  uint8_t key[AES_KEY_BYTES];
  uint8_t iv[AES_IV_BYTES];
  ASSERT_TRUE(DeriveKeyAndIv(kPassphrase, kSalt, key, iv));
  // The first 16 stretched bytes become the key and the next 16 the IV.
  EXPECT_EQ(BytesToHex(key, sizeof key), "1ac59fd4a2e0be0a1e54a83162748744");
  EXPECT_EQ(BytesToHex(iv, sizeof iv), "aa2fd9ccd1d0e298963b6c9d168ff006");
  EXPECT_FALSE(DeriveKeyAndIv(kPassphrase, "", key, iv)) << "empty salt";
  EXPECT_FALSE(DeriveKeyAndIv("", kSalt, key, iv)) << "empty passphrase";
}

TEST(CryptoTest, DecryptFileMatchesReferenceCipherAtEveryLength) {
  TempBenchmarkDir dir;
  const std::string cipher = FromHex(kCipher33Hex);
  const std::string plain = kPlain33;
  ASSERT_EQ(cipher.size(), 33u);
  // In CFB the first n ciphertext bytes decrypt to the first n plaintext bytes. The lengths sit
  // around the 16-byte block, and 0 must still succeed with an empty output.
  for (size_t length : {0, 1, 15, 16, 17, 33}) {
    ASSERT_TRUE(dir.WriteFile("in.enc", cipher.substr(0, length)));
    const wxString out = wxString::FromUTF8(dir.File("out.bin"));
    ASSERT_TRUE(DecryptFile(wxString::FromUTF8(dir.File("in.enc")), out, kPassphrase, kSalt)) << length;
    EXPECT_EQ(ReadAll(dir.File("out.bin")), plain.substr(0, length)) << length << " bytes";
  }
}

TEST(CryptoTest, DecryptFileAcrossPieceBoundaries) {
  TempBenchmarkDir dir;
  // 3 * 65536 + 5 bytes: three full 64 KB pieces and a 5-byte tail, so the cipher state must carry
  // across piece boundaries.
  const std::string plain = Pattern(3 * 64 * 1024 + 5);
  ASSERT_TRUE(dir.WriteFile("big.enc", EncryptWithDerivedKey(plain)));
  ASSERT_TRUE(DecryptFile(wxString::FromUTF8(dir.File("big.enc")), wxString::FromUTF8(dir.File("big")), kPassphrase,
                          kSalt));
  EXPECT_TRUE(ReadAll(dir.File("big")) == plain);
}

TEST(CryptoTest, DecryptFileFailuresLeaveTheOutputAlone) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("in.enc", FromHex(kCipher33Hex)));
  ASSERT_TRUE(dir.WriteFile("out.bin", "previous"));
  const wxString in = wxString::FromUTF8(dir.File("in.enc"));
  const wxString out = wxString::FromUTF8(dir.File("out.bin"));
  struct Case {
    const char* name;
    wxString input;
    wxString output;
    wxString salt;
  };
  // A missing input, an empty salt and a missing output folder must each fail before "previous" in
  // out.bin is touched.
  const Case cases[] = {
      {"missing input", wxString::FromUTF8(dir.File("missing.enc")), out, kSalt},
      {"empty salt", in, out, ""},
      {"output folder missing", in, wxString::FromUTF8(dir.File("no/such/out.bin")), kSalt},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecryptFile(c.input, c.output, kPassphrase, c.salt)) << c.name;
    EXPECT_EQ(ReadAll(dir.File("out.bin")), "previous") << c.name;
  }
}

// A full disk: the size limit makes the write fail (EFBIG) part way through.
TEST(CryptoTest, DecryptFileReportsAFailedWrite) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("big.enc", EncryptWithDerivedKey(Pattern(256 * 1024))));
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the process. Ignoring it makes the
  // write fail with EFBIG instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // A soft limit of 100 KB lies below the 256 KB output, so the write fails part way.
  small.rlim_cur = 100 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool decrypted = DecryptFile(wxString::FromUTF8(dir.File("big.enc")), wxString::FromUTF8(dir.File("big")),
                                     kPassphrase, kSalt);
  // The limit and the handler go back before the expectations, so later writes in the process are
  // not cut off.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(decrypted);
  EXPECT_FALSE(Exists(dir.File("big"))) << "no half-written output";
  // Config and bin belong to the temporary folder. Anything else besides big.enc would be a
  // partial or temporary output.
  EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>({"Config", "bin", "big.enc"})) << "no temporary file left";
}

TEST(KeyTableTest, EveryRoleHasItsOwnLowercaseHexKey) {
  const int roles[] = {KEY_DOCUMENT_SIGNING, KEY_OLD_RESULTS, KEY_DECRYPT_SALT, KEY_LOGGER};
  std::vector<wxString> keys;
  for (int role : roles) {
    wxString key = GetKey(role);
    EXPECT_EQ(key.length(), KEY_TEXT_LENGTH) << "role " << role;
    EXPECT_TRUE(key.find_first_not_of("0123456789abcdef") == wxString::npos) << "role " << role;
    // One more char for the terminator BuildKeyNarrow writes.
    char narrow[KEY_TEXT_LENGTH + 1];
    ASSERT_TRUE(BuildKeyNarrow(role, narrow));
    EXPECT_EQ(wxString::FromAscii(narrow), key) << "role " << role;
    for (const wxString& other : keys) EXPECT_NE(key, other) << "role " << role;
    keys.push_back(key);
  }
  // The passphrase role shares its key with KEY_OLD_RESULTS, so it stays out of the distinct list
  // above.
  EXPECT_EQ(GetKey(KEY_DECRYPT_PASSPHRASE), GetKey(KEY_OLD_RESULTS));
}

TEST(KeyTableTest, UnknownRoleGivesNoKey) {
  // -1, one past KEY_LOGGER and 1000 are not roles: GetKey gives empty text and BuildKey returns
  // false.
  for (int role : {-1, KEY_LOGGER + 1, 1000}) {
    EXPECT_EQ(GetKey(role), "") << role;
    wchar_t wide[KEY_TEXT_LENGTH + 1];
    EXPECT_FALSE(BuildKey(role, wide)) << role;
  }
}

}  // namespace
