#include "common/EncryptedFiles.h"

#include <cerrno>
#include <cstring>

#include <wx/log.h>
#include <wx/utils.h>

#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "common/Utils.h"
#include "platform/AtomicFile.h"
#include "platform/EnvironmentText.h"
#include "platform/FileNames.h"

namespace {

const char kEncryptedSuffix[] = ".enc";

bool RenameReplacing(const char* method, const wxString& from, const wxString& to) {
  if (platform::RenameReplacing(from, to)) return true;
  wxLogWarning("%s: cannot rename %s to %s: %s", method, from, to, std::strerror(errno));
  return false;
}

// The name itself and its encrypted form beside it: both are renamed, read
// and written.
bool CheckInsideBenchmarkDir(const char* method, const wxString& fileName) {
  if (IsBenchmarkFileName(fileName) && IsBenchmarkFileName(fileName + kEncryptedSuffix)) return true;
  wxLogError("%s: %s does not resolve to a file inside BENCHMARK_DIR; it is not touched", method,
             ExpandFileName(fileName));
  return false;
}

// The hash listed for the file that `fileName` names, whichever way its name
// is written there; "" when none is listed.
wxString ListedHashOf(const wxString& fileName, const ListedHashes& hashes) {
  const wxString wanted = ExpandFileName(fileName);
  wxString found;
  for (const auto& [name, sha] : hashes) {
    if (ExpandFileName(name) == wanted) found = sha;
  }
  return found;
}

// Whether the bytes that decrypting `plain` would read are the ones the
// scenario vouches for.
bool CheckEncryptedForm(const char* method, const wxString& plain, const wxString& expected) {
  const wxString encrypted = plain + kEncryptedSuffix;
  if (platform::NameExists(encrypted)) {
    if (expected.empty()) {
      wxLogError("%s: %s is left from an earlier run and no hash is listed for %s to check it; nothing is "
                 "decrypted",
                 method, encrypted, plain);
      return false;
    }
    if (HashFile(encrypted) != expected) {
      wxLogError("%s: %s does not match the hash listed for %s; nothing is decrypted", method, encrypted, plain);
      return false;
    }
    return true;
  }
  if (!expected.empty() && platform::NameExists(plain) && HashFile(plain) != expected) {
    wxLogError("%s: %s does not match its listed hash; nothing is decrypted", method, plain);
    return false;
  }
  return true;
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

bool IsBenchmarkFileName(const wxString& fileName) {
  wxString folder;
  if (!platform::GetEnvironmentText("BENCHMARK_DIR", folder) || folder.empty()) return false;
  return platform::ResolvesInside(ExpandFileName(folder), ExpandFileName(fileName));
}

bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes) {
  return DecryptFiles(fileNames, hashes, DefaultFileDecryptor());
}

bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes, const FileDecryptor& decrypt) {
  // Everything is checked before the first rename, so that a refusal leaves
  // every file as it was and nothing unchecked is ever put back under F.
  bool acceptable = true;
  for (const wxString& name : fileNames) {
    if (!CheckInsideBenchmarkDir("DecryptFiles", name) ||
        !CheckEncryptedForm("DecryptFiles", ExpandFileName(name), ListedHashOf(name, hashes)))
      acceptable = false;
  }
  if (!acceptable) return false;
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
    // Neither form there (its folder may be gone): nothing to put back.
    if (!platform::NameExists(plain) && !platform::NameExists(plain + kEncryptedSuffix)) continue;
    if (!CheckInsideBenchmarkDir("RestoreEncryptedFiles", name)) {
      allRestored = false;
      continue;
    }
    // A decryption killed half-way left part of the plain text beside the
    // file: it goes, whatever else is there.
    platform::AtomicFile::RemoveLeftovers(plain);
    const wxString encrypted = plain + kEncryptedSuffix;
    if (!platform::NameExists(encrypted)) continue;
    if (!RenameReplacing("RestoreEncryptedFiles", encrypted, plain)) allRestored = false;
  }
  return allRestored;
}
