#include "common/EncryptedFiles.h"

#include <cerrno>
#include <cstring>

#include <wx/log.h>

#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "common/Utils.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

namespace {

const char kEncryptedSuffix[] = ".enc";

bool RenameReplacing(const char* method, const wxString& from, const wxString& to) {
  if (platform::RenameReplacing(from, to)) return true;
  wxLogWarning("%s: cannot rename %s to %s: %s", method, from, to, std::strerror(errno));
  return false;
}

bool DecryptOne(const char* method, const wxString& plain, const FileDecryptor& decrypt) {
  const wxString encrypted = plain + kEncryptedSuffix;
  if (!platform::NameExists(encrypted) && !RenameReplacing(method, plain, encrypted)) return false;
  if (!decrypt(encrypted, plain)) {
    wxLogWarning("%s: cannot decrypt %s", method, encrypted);
    platform::RemoveName(plain);
    return false;
  }
  if (!platform::CopyPermissions(encrypted, plain)) {
    wxLogWarning("%s: cannot give %s the permissions of %s: %s", method, plain, encrypted,
                 std::strerror(errno));
    platform::RemoveName(plain);
    return false;
  }
  return true;
}

}  // namespace

FileDecryptor DefaultFileDecryptor() {
  return [](const wxString& encryptedFile, const wxString& outputFile) {
    return DecryptFile(encryptedFile, outputFile, GetKey(KEY_DECRYPT_PASSPHRASE), GetKey(KEY_DECRYPT_SALT));
  };
}

bool DecryptFiles(const wxArrayString& fileNames) { return DecryptFiles(fileNames, DefaultFileDecryptor()); }

bool DecryptFiles(const wxArrayString& fileNames, const FileDecryptor& decrypt) {
  for (const wxString& name : fileNames) {
    if (!DecryptOne("DecryptFiles", ExpandFileName(name), decrypt)) {
      RestoreEncryptedFiles(fileNames);
      return false;
    }
  }
  return true;
}

bool RestoreEncryptedFiles(const wxArrayString& fileNames) {
  bool allRestored = true;
  for (const wxString& name : fileNames) {
    const wxString plain = ExpandFileName(name);
    // A decryption killed half-way left part of the plain text beside the
    // file: it goes, whatever else is there.
    platform::AtomicFile::RemoveLeftovers(plain);
    const wxString encrypted = plain + kEncryptedSuffix;
    if (!platform::NameExists(encrypted)) continue;
    if (!RenameReplacing("RestoreEncryptedFiles", encrypted, plain)) allRestored = false;
  }
  return allRestored;
}
