/*
 * Implements digests, key stretching and AES decryption, with every text entering as UTF-16LE
 * units from TextToUtf16LE. Hashing and decryption pull 64 KiB pieces from a ByteSource, so the
 * file variants only wrap a FILE handle in a source lambda; a -1 from it becomes an empty digest
 * or false. Keys come from HalfOfUtf16LE and StretchKey into SecByteBlock buffers, with plain
 * copies wiped. Utf8TextSha1's State decodes UTF-8 pieces, carrying an unfinished sequence between
 * Update calls until Final.
 */
#include "common/Crypto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <wx/log.h>

#include "common/FileSizeLimits.h"
#include "common/Utf8Text.h"
#include "platform/AtomicFile.h"

namespace {

// Large pieces keep file hashing and decryption at disk speed; both the
// digest and the CFB stream give the same result for any piece size.
constexpr size_t kChunkBytes = 64 * 1024;

using CryptoPP::byte;
using CryptoPP::SecByteBlock;

// unique_ptr calls this deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle OpenForReading(const wxString& fileName) {
  return FileHandle(std::fopen(fileName.utf8_str(), "rb"));
}

// The first N bytes of the UTF-16LE form of an N-unit text, in a buffer that
// is wiped when released. Keys and salts enter the derivation this way.
SecByteBlock HalfOfUtf16LE(const wxString& text) {
  std::vector<uint8_t> units = TextToUtf16LE(text);
  // Half the byte count: for "ab", 61 00 62 00 becomes 61 00, so only the first character's units
  // enter.
  const size_t half = units.size() / 2;
  SecByteBlock bytes(units.data(), half);
  // The full encoding sat in an ordinary vector, so it is wiped once the half is copied.
  CryptoPP::SecureWipeBuffer(units.data(), units.size());
  return bytes;
}

}  // namespace

wxString BytesToHex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return wxString::FromAscii(hex.c_str());
}

std::vector<uint8_t> TextToUtf16LE(const wxString& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.length() * 2);
  auto put = [&bytes](uint32_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xff));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  };
  for (wxUniChar c : text) {
    uint32_t value = c.GetValue();
    // Units stop at the first NUL even when the wxString holds more after it.
    if (value == 0) break;
    // Values beyond the Unicode range become U+FFFD instead of yielding invalid surrogates.
    if (value > 0x10FFFF) value = 0xFFFD;
    if (value > 0xFFFF) {
      // Surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D from its top ten bits and
      // 0xDE00 from its low ten.
      value -= 0x10000;
      put(0xD800 + (value >> 10));
      put(0xDC00 + (value & 0x3FF));
    } else {
      put(value);
    }
  }
  return bytes;
}

bool Sha1HexOfText(const wxString& text, wxString& hex) {
  hex.clear();
  // Crypto++ failures arrive as std::exception and become a warning and false, with hex empty.
  try {
    std::vector<uint8_t> units = TextToUtf16LE(text);
    byte digest[CryptoPP::SHA1::DIGESTSIZE];
    CryptoPP::SHA1().CalculateDigest(digest, units.data(), units.size());
    hex = BytesToHex(digest, sizeof digest);
    return true;
  } catch (const std::exception& e) {
    wxLogWarning("%s: %s", "Sha1HexOfText", e.what());
    return false;
  }
}

bool Sha1HexOfFile(const wxString& fileName, wxString& hex) {
  hex.clear();
  if (!CheckFileSize("Sha1HexOfFile", fileName, MAX_WORKLOAD_FILE_BYTES, "workload file")) return false;
  FileHandle file = OpenForReading(fileName);
  if (!file) {
    wxLogVerbose("%s: cannot open %s", "Sha1HexOfFile", fileName);
    return false;
  }
  hex = HashBytes([&file](uint8_t* data, size_t size) -> long {
    const size_t count = std::fread(data, 1, size, file.get());
    // A short read that hit an error returns its count; only the next call, reading nothing,
    // returns -1.
    return count == 0 && std::ferror(file.get()) ? -1 : static_cast<long>(count);
  });
  // HashBytes returns the empty text only on failure, so emptiness is the failure signal here.
  if (hex.empty()) {
    wxLogWarning("%s: cannot read %s", "Sha1HexOfFile", fileName);
    return false;
  }
  return true;
}

wxString HashString(const wxString& text) {
  wxString hex;
  Sha1HexOfText(text, hex);
  return hex;
}

// The decoder is FromCString's, the units are TextToUtf16LE's: one U+FFFD for
// every byte that does not start a valid sequence, surrogate pairs above
// U+FFFF, nothing from the first NUL on.
struct Utf8TextSha1::State {
  // One digest fed across all Update calls; units reach it in bulk from the buffer.
  CryptoPP::SHA1 sha;
  std::vector<byte> units = std::vector<byte>(64 * 1024);
  size_t used = 0;
  unsigned char pending[4] = {};  // an unfinished sequence from the last piece
  size_t pendingLength = 0;
  // Set by the first non-empty Update, so Final can tell no input from input that decodes to
  // nothing.
  bool any = false;
  // Set at the first NUL; Decode then takes no more, so later bytes never reach the digest.
  bool stopped = false;

  void Put(uint32_t unit) {
    if (used + 2 > units.size()) Flush();
    units[used++] = static_cast<byte>(unit & 0xff);
    units[used++] = static_cast<byte>(unit >> 8);
  }

  void Flush() {
    sha.Update(units.data(), used);
    used = 0;
  }

  void PutCharacter(uint32_t c) {
    if (c == 0) {
      stopped = true;
      return;
    }
    if (c > 0xFFFF) {
      c -= 0x10000;
      Put(0xD800 + (c >> 10));
      Put(0xDC00 + (c & 0x3FF));
    } else {
      Put(c);
    }
  }

  // Decodes what it can of `bytes`; returns how many it took. Without
  // `final`, a sequence cut off by the end of the piece is left for the next.
  size_t Decode(const unsigned char* bytes, size_t length, bool final) {
    size_t i = 0;
    while (i < length && !stopped) {
      const unsigned char b = bytes[i];
      if (b != 0 && b < 0x80) {
        // Most of a document: a run of ASCII, one unit per byte.
        if (used + 2 > units.size()) Flush();
        byte* out = units.data() + used;
        // The run stops at the buffer's room, the piece's end, a NUL or a non-ASCII byte.
        const size_t room = (units.size() - used) / 2;
        size_t run = 0;
        while (run < room && i + run < length && bytes[i + run] != 0 && bytes[i + run] < 0x80) {
          out[2 * run] = bytes[i + run];
          out[2 * run + 1] = 0;
          ++run;
        }
        used += 2 * run;
        i += run;
        continue;
      }
      uint32_t c = 0;
      size_t taken = DecodeUtf8Sequence(bytes + i, length - i, c);
      // No count: without final the rest waits for the next piece; with final one byte becomes
      // U+FFFD and decoding resumes after it.
      if (taken == 0) {
        if (!final) return i;
        c = 0xFFFD;
        taken = 1;
      }
      PutCharacter(c);
      i += taken;
    }
    // Once stopped, the whole piece counts as taken, so nothing after a NUL is kept as pending.
    return length;
  }
};

Utf8TextSha1::Utf8TextSha1() : state_(std::make_unique<State>()) {}

Utf8TextSha1::~Utf8TextSha1() = default;

void Utf8TextSha1::Update(const char* text, size_t length) {
  State& s = *state_;
  if (length == 0) return;
  s.any = true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (s.pendingLength > 0) {
    // The unfinished sequence needs at most three more bytes.
    unsigned char joined[8];
    // At most eight joined bytes: the pending ones plus as many of the piece as fit.
    const size_t taken = std::min(length, sizeof joined - s.pendingLength);
    std::memcpy(joined, s.pending, s.pendingLength);
    std::memcpy(joined + s.pendingLength, bytes, taken);
    const size_t joinedLength = s.pendingLength + taken;
    const size_t decoded = s.Decode(joined, joinedLength, false);
    // Fewer taken than were pending: the sequence is still incomplete, so all joined bytes wait.
    if (decoded < s.pendingLength) {
      // Still unfinished: the piece was shorter than the sequence.
      s.pendingLength = joinedLength - decoded;
      std::memmove(s.pending, joined + decoded, s.pendingLength);
      return;
    }
    // Piece bytes already consumed through joined: 2 pending and 8 decoded means the piece resumes
    // at index 6.
    const size_t skip = decoded - s.pendingLength;
    s.pendingLength = 0;
    bytes += skip;
    length -= skip;
  }
  const size_t decoded = s.Decode(bytes, length, false);
  // Whatever Decode left is a cut-off sequence at the end, saved for the next Update or for Final.
  s.pendingLength = length - decoded;
  std::memcpy(s.pending, bytes + decoded, s.pendingLength);
}

wxString Utf8TextSha1::Final() {
  State& s = *state_;
  if (!s.any) return wxString();
  // A leftover that still cannot be decoded turns into U+FFFD, one per byte.
  s.Decode(s.pending, s.pendingLength, true);
  s.pendingLength = 0;
  // Units still in the buffer must reach the digest before it is finalised.
  s.Flush();
  byte digest[CryptoPP::SHA1::DIGESTSIZE];
  s.sha.Final(digest);
  return BytesToHex(digest, sizeof digest);
}

wxString HashFile(const wxString& fileName) {
  wxString hex;
  Sha1HexOfFile(fileName, hex);
  return hex;
}

wxString HashBytes(const ByteSource& read) {
  try {
    CryptoPP::SHA1 sha;
    std::vector<byte> chunk(kChunkBytes);
    // count keeps the source's last answer: 0 ends the loop normally, -1 makes the result empty.
    long count = 0;
    while ((count = read(chunk.data(), chunk.size())) > 0) sha.Update(chunk.data(), static_cast<size_t>(count));
    if (count < 0) return wxString();
    byte digest[CryptoPP::SHA1::DIGESTSIZE];
    sha.Final(digest);
    return BytesToHex(digest, sizeof digest);
  } catch (const std::exception& e) {
    wxLogWarning("%s: %s", "HashBytes", e.what());
    return wxString();
  }
}

void StretchKey(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputLength,
                unsigned iterations) {
  constexpr size_t kDigest = CryptoPP::SHA1::DIGESTSIZE;
  // Output rounded up to whole digests: 16 bytes need one 20-byte block, 32 bytes need two (40).
  const size_t blockBytes = (outputLength + kDigest - 1) / kDigest * kDigest;
  SecByteBlock stretched(blockBytes);
  SecByteBlock previous(blockBytes);
  CryptoPP::SHA1 sha;
  for (size_t i = 0; i < outputLength; i += kDigest) {
    // The prefix carries the block's byte offset, not its index: 0, 20, 40, wrapping at 256.
    const byte prefix[2] = {0, static_cast<byte>(i % 256)};
    sha.Update(prefix, sizeof prefix);
    sha.Update(input, inputLength);
    sha.Final(stretched.data() + i);
  }
  // Each further round hashes all previous blocks; with iterations 0 or 1 only the first pass
  // runs.
  for (unsigned round = 1; round < iterations; ++round) {
    previous.Assign(stretched);
    for (size_t i = 0; i < blockBytes; i += kDigest) {
      const byte prefix[2] = {0, static_cast<byte>(i % 256)};
      sha.Update(prefix, sizeof prefix);
      sha.Update(previous.data(), previous.size());
      sha.Final(stretched.data() + i);
    }
  }
  // Only the first outputLength bytes leave; the rest of the last block is discarded.
  std::copy(stretched.begin(), stretched.begin() + static_cast<std::ptrdiff_t>(outputLength), output);
}

bool DeriveKey(const wxString& keyText, uint8_t (&key)[AES_KEY_BYTES]) {
  SecByteBlock input = HalfOfUtf16LE(keyText);
  if (input.empty()) {
    wxLogWarning("%s: empty key text", "DeriveKey");
    return false;
  }
  StretchKey(input.data(), input.size(), key, AES_KEY_BYTES, KEY_STRETCH_ITERATIONS);
  return true;
}

bool DeriveKeyAndIv(const wxString& passphrase, const wxString& salt, uint8_t (&key)[AES_KEY_BYTES],
                    uint8_t (&iv)[AES_IV_BYTES]) {
  SecByteBlock pass = HalfOfUtf16LE(passphrase);
  SecByteBlock saltBytes = HalfOfUtf16LE(salt);
  if (pass.empty() || saltBytes.empty()) {
    wxLogWarning("%s: empty passphrase or salt", "DeriveKeyAndIv");
    return false;
  }
  SecByteBlock input = pass + saltBytes;
  SecByteBlock derived(AES_KEY_BYTES + AES_IV_BYTES);
  StretchKey(input.data(), input.size(), derived.data(), derived.size(), KEY_STRETCH_ITERATIONS);
  // Of the 32 derived bytes, the first 16 are the key and the next 16 the IV.
  std::copy(derived.begin(), derived.begin() + AES_KEY_BYTES, key);
  std::copy(derived.begin() + AES_KEY_BYTES, derived.end(), iv);
  return true;
}

bool DecryptBytes(const ByteSource& read, const ByteSink& write, const wxString& passphrase, const wxString& salt) {
  SecByteBlock key(AES_KEY_BYTES);
  SecByteBlock iv(AES_IV_BYTES);
  {
    uint8_t keyBytes[AES_KEY_BYTES];
    uint8_t ivBytes[AES_IV_BYTES];
    if (!DeriveKeyAndIv(passphrase, salt, keyBytes, ivBytes)) return false;
    key.Assign(keyBytes, sizeof keyBytes);
    iv.Assign(ivBytes, sizeof ivBytes);
    CryptoPP::SecureWipeBuffer(keyBytes, sizeof keyBytes);
    CryptoPP::SecureWipeBuffer(ivBytes, sizeof ivBytes);
  }
  try {
    // Decrypts each chunk in place; CFB keeps its state between calls, so chunks continue one
    // stream.
    CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption cipher(key, key.size(), iv);
    std::vector<byte> chunk(kChunkBytes);
    long count = 0;
    while ((count = read(chunk.data(), chunk.size())) > 0) {
      const size_t size = static_cast<size_t>(count);
      cipher.ProcessData(chunk.data(), chunk.data(), size);
      if (!write(chunk.data(), size)) return false;
    }
    return count == 0;
  } catch (const std::exception& e) {
    wxLogWarning("%s: %s", "DecryptBytes", e.what());
    return false;
  }
}

bool DecryptFile(const wxString& encryptedFile, const wxString& outputFile, const wxString& passphrase,
                 const wxString& salt) {
  if (!CheckFileSize("DecryptFile", encryptedFile, MAX_WORKLOAD_FILE_BYTES, "workload file")) return false;
  FileHandle input = OpenForReading(encryptedFile);
  if (!input) {
    wxLogWarning("%s: cannot open %s", "DecryptFile", encryptedFile);
    return false;
  }
  // The plain text is for this program only until it is complete and the
  // caller gives it the permissions it is meant to have.
  platform::AtomicFile output(outputFile, platform::AtomicFile::Access::OwnerOnly);
  if (!output.Create()) {
    wxLogWarning("%s: cannot create %s", "DecryptFile", outputFile);
    return false;
  }
  // The flags let the log name the failing side, since DecryptBytes only returns false.
  bool readFailed = false;
  bool writeFailed = false;
  const ByteSource source = [&](uint8_t* data, size_t size) -> long {
    const size_t count = std::fread(data, 1, size, input.get());
    if (count == 0 && std::ferror(input.get())) {
      readFailed = true;
      return -1;
    }
    return static_cast<long>(count);
  };
  const ByteSink sink = [&](const uint8_t* data, size_t size) {
    writeFailed = !output.Write(data, size);
    return !writeFailed;
  };
  if (!DecryptBytes(source, sink, passphrase, salt)) {
    if (readFailed) wxLogWarning("%s: cannot read %s", "DecryptFile", encryptedFile);
    if (writeFailed) wxLogWarning("%s: cannot write %s", "DecryptFile", outputFile);
    return false;
  }
  if (!output.Commit()) {
    wxLogWarning("%s: cannot complete %s", "DecryptFile", outputFile);
    return false;
  }
  return true;
}
