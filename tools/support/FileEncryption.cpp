/*
 * Encrypts a file by streaming it in 64 KiB chunks through AES in CFB mode, with key and vector
 * derived from the passphrase and salt, into an atomic output file. The output is committed only
 * after the whole input has been read without error.
 */
#include "tools/support/FileEncryption.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <wx/log.h>

#include "common/Crypto.h"
#include "platform/AtomicFile.h"

namespace {
// Closes the input on every return path, including the early ones.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

bool EncryptFile(const wxString& plainFile, const wxString& encryptedFile, const wxString& passphrase,
                 const wxString& salt) {
  uint8_t key[AES_KEY_BYTES];
  uint8_t iv[AES_IV_BYTES];
  if (!DeriveKeyAndIv(passphrase, salt, key, iv)) return false;
  std::unique_ptr<std::FILE, FileCloser> input(std::fopen(plainFile.utf8_str(), "rb"));
  if (!input) {
    wxLogError("%s: cannot open %s", "EncryptFile", plainFile);
    return false;
  }
  platform::AtomicFile output(encryptedFile);
  if (!output.Create()) return false;
  try {
    CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption cipher(key, sizeof key, iv);
    std::vector<CryptoPP::byte> chunk(64 * 1024);
    size_t read = 0;
    while ((read = std::fread(chunk.data(), 1, chunk.size(), input.get())) > 0) {
      // CFB keeps the length and works in place, so a short last chunk needs no padding.
      cipher.ProcessData(chunk.data(), chunk.data(), read);
      if (!output.Write(chunk.data(), read)) return false;
    }
  } catch (const std::exception& e) {
    wxLogError("%s: %s", "EncryptFile", e.what());
    return false;
  }
  // fread returns zero both at the end and on error, so this separates the two before the output
  // is committed.
  if (std::ferror(input.get())) {
    wxLogError("%s: cannot read %s", "EncryptFile", plainFile);
    return false;
  }
  return output.Commit();
}
