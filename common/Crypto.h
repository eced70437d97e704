#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

// Digests, key derivation and decryption of the system's protected files.
// Stored signatures and encrypted workload files depend on these byte for
// byte: texts enter as UTF-16LE code units, whatever wchar_t is here.

constexpr size_t AES_KEY_BYTES = 16;
constexpr size_t AES_IV_BYTES = 16;
constexpr unsigned KEY_STRETCH_ITERATIONS = 200;

// Two lowercase hexadecimal characters per byte, high nibble first.
wxString BytesToHex(const uint8_t* bytes, size_t count);

// The UTF-16LE code units of `text` up to its first NUL (characters above
// U+FFFF as surrogate pairs, values that are no character as U+FFFD).
std::vector<uint8_t> TextToUtf16LE(const wxString& text);

// SHA-1 as 40 lowercase hexadecimal characters into `hex`; false when the
// digest cannot be computed (`hex` is then empty).
bool Sha1HexOfText(const wxString& text, wxString& hex);
bool Sha1HexOfFile(const wxString& fileName, wxString& hex);

// SHA-1 of the text's UTF-16LE form; never empty.
wxString HashString(const wxString& text);

// HashString of the text that UTF-8 bytes decode to (as FromCString decodes
// them), fed in pieces of any size and never held whole: a large document is
// hashed as it is serialised.
class Utf8TextSha1 {
 public:
  Utf8TextSha1();
  ~Utf8TextSha1();
  Utf8TextSha1(const Utf8TextSha1&) = delete;
  Utf8TextSha1& operator=(const Utf8TextSha1&) = delete;

  void Update(const char* bytes, size_t length);
  // The digest; "" when no byte came (the empty text has no digest here).
  wxString Final();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// SHA-1 of the file's bytes; the empty text when it cannot be read.
wxString HashFile(const wxString& fileName);

// Where bytes come from and go to when they are not a named file: a source
// fills up to `size` bytes and returns the count, 0 at the end, -1 on a
// failure; a sink takes all `size` bytes or returns false.
using ByteSource = std::function<long(uint8_t* data, size_t size)>;
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// SHA-1 of every byte the source gives; the empty text when it fails.
wxString HashBytes(const ByteSource& read);

// SHA-1 key stretching: `outputLength` bytes from `input` after `iterations`
// rounds into `output`.
void StretchKey(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputLength,
                unsigned iterations);

// 16 key bytes from a key text. Only the first N bytes of the UTF-16LE form
// of an N-character text enter, so of a hexadecimal key only its first half
// counts; signatures already made depend on that. False for the empty text.
bool DeriveKey(const wxString& keyText, uint8_t (&key)[AES_KEY_BYTES]);

// AES key and initialisation vector from a passphrase and a salt, each
// entering with its first N bytes as in DeriveKey. False when either is empty.
bool DeriveKeyAndIv(const wxString& passphrase, const wxString& salt, uint8_t (&key)[AES_KEY_BYTES],
                    uint8_t (&iv)[AES_IV_BYTES]);

// Decrypts `encryptedFile` (AES-128, CFB with 128-bit feedback) into
// `outputFile`, which gets exactly as many bytes. The output only appears
// once it is complete: it is written beside its final name and renamed. False
// when the key cannot be derived or a file cannot be read or written; the
// output is then left as it was.
bool DecryptFile(const wxString& encryptedFile, const wxString& outputFile, const wxString& passphrase,
                 const wxString& salt);
// The same from a source into a sink, which get exactly as many bytes; false
// when the key cannot be derived, the source fails or the sink refuses.
bool DecryptBytes(const ByteSource& read, const ByteSink& write, const wxString& passphrase, const wxString& salt);
