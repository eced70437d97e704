#include "common/EncryptedFiles.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "common/AtomicFile.h"
#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "common/Utils.h"

namespace {

const char kEncryptedSuffix[] = ".enc";

// Anything at that name, a dangling link included: renames work on names.
bool NameExists(const wxString& path) {
  struct stat info;
  return ::lstat(path.utf8_str(), &info) == 0;
}

// Replaces whatever is at `to` in one step, so no moment exists where
// neither name holds the file.
bool RenameReplacing(const char* method, const wxString& from, const wxString& to) {
  if (::rename(from.utf8_str(), to.utf8_str()) == 0) return true;
  wxLogWarning("%s: cannot rename %s to %s: %s", method, from, to, std::strerror(errno));
  return false;
}

// Only the permission bits: a set-user-id bit on a shipped file must not turn
// the decrypted program into one that runs with our rights.
bool CopyPermissions(const wxString& from, const wxString& to) {
  struct stat info;
  if (::stat(from.utf8_str(), &info) != 0) return false;
  return ::chmod(to.utf8_str(), info.st_mode & 0777) == 0;
}

bool DecryptOne(const wxString& plain, const FileDecryptor& decrypt) {
  const wxString encrypted = plain + kEncryptedSuffix;
  if (!NameExists(encrypted) && !RenameReplacing("DecryptFiles", plain, encrypted)) return false;
  if (!decrypt(encrypted, plain)) {
    wxLogWarning("%s: cannot decrypt %s", "DecryptFiles", encrypted);
    ::unlink(plain.utf8_str());
    return false;
  }
  if (!CopyPermissions(encrypted, plain)) {
    wxLogWarning("%s: cannot give %s the permissions of %s: %s", "DecryptFiles", plain, encrypted,
                 std::strerror(errno));
    ::unlink(plain.utf8_str());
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
    if (!DecryptOne(ExpandFileName(name), decrypt)) {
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
    AtomicFile::RemoveLeftovers(plain);
    const wxString encrypted = plain + kEncryptedSuffix;
    if (!NameExists(encrypted)) continue;
    if (!RenameReplacing("RestoreEncryptedFiles", encrypted, plain)) allRestored = false;
  }
  return allRestored;
}
