#include "common/EncryptedFiles.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/log.h>

#include "common/Crypto.h"
#include "common/FileSizeLimits.h"
#include "common/KeyTable.h"
#include "common/Utils.h"
#include "platform/EnvironmentText.h"
#include "platform/FileNames.h"

namespace {

const char kEncryptedSuffix[] = ".enc";

ProtectedFileHook& Hook() {
  static ProtectedFileHook hook;
  return hook;
}

wxString ErrnoText() { return wxString::FromUTF8(std::strerror(errno)); }

// A listed file reached through the folder that holds it, opened by
// descriptor: every check and every use below goes through that one folder,
// so nothing swapped into the path between them leads anywhere else.
struct ProtectedFile {
  wxString shown;  // the expanded name, for log lines
  std::unique_ptr<platform::OpenedFolder> folder;
  wxString plain;      // F, an entry of `folder`
  wxString encrypted;  // F + ".enc"
};

// The benchmark folder resolved, and the folder part of `expanded` relative
// to it; false when the name does not lie inside.
bool SplitInsideBenchmarkDir(const wxString& expanded, wxString& root, wxString& relativeFolder,
                             wxString& entry) {
  wxString folder;
  if (!platform::GetEnvironmentText("BENCHMARK_DIR", folder) || folder.empty()) return false;
  if (!platform::ResolvesInside(ExpandFileName(folder), expanded)) return false;
  if (!platform::ResolvesInside(ExpandFileName(folder), expanded + kEncryptedSuffix)) return false;
  wxString resolvedRoot;
  wxString resolvedParent;
  const wxString parent = expanded.BeforeLast('/');
  if (!platform::ResolveName(ExpandFileName(folder), resolvedRoot) ||
      !platform::ResolveName(parent.empty() && expanded.StartsWith("/") ? wxString("/") : parent, resolvedParent))
    return false;
  root = resolvedRoot;
  entry = expanded.AfterLast('/');
  if (resolvedParent == resolvedRoot) {
    relativeFolder.clear();
    return true;
  }
  const wxString prefix = resolvedRoot == "/" ? resolvedRoot : resolvedRoot + "/";
  if (!resolvedParent.StartsWith(prefix, &relativeFolder)) return false;
  return true;
}

// Opens the folder of the stored name `fileName`, which must lie inside
// %BENCHMARK_DIR% together with its encrypted form; logs the refusal.
bool OpenProtectedFile(const char* method, const wxString& fileName, ProtectedFile& file) {
  file.shown = ExpandFileName(fileName);
  wxString root;
  wxString relative;
  if (!SplitInsideBenchmarkDir(file.shown, root, relative, file.plain)) {
    wxLogError("%s: %s does not resolve to a file inside BENCHMARK_DIR; it is not touched", method, file.shown);
    return false;
  }
  file.encrypted = file.plain + kEncryptedSuffix;
  // Opened one folder at a time without following a link: a folder
  // swapped for a link since the check above is refused here.
  file.folder = platform::OpenedFolder::Open(root, relative);
  if (!file.folder) {
    wxLogError("%s: %s does not resolve to a file inside BENCHMARK_DIR; it is not touched (%s)", method,
               file.shown, ErrnoText());
    return false;
  }
  return true;
}

// The SHA-1 of the regular file `name` of the folder, read through the one
// descriptor whose identity goes to `identity`; "" when no regular file
// (never a link) is there or it cannot be read.
wxString HashEntry(const platform::OpenedFolder& folder, const wxString& name, platform::FileIdentity& identity) {
  std::unique_ptr<platform::OpenedFile> file = folder.OpenRegularFile(name);
  if (!file || file->GetIdentity().size > MAX_WORKLOAD_FILE_BYTES) return wxString();
  identity = file->GetIdentity();
  return HashBytes([&file](uint8_t* data, size_t size) { return file->Read(data, size); });
}

// What was checked of one file, for its use.
struct Checked {
  ProtectedFile file;
  wxString expected;
  // The file whose digest was checked: the encrypted form found beside F,
  // or F itself, which becomes the encrypted form.
  platform::FileIdentity identity;
};

// Whether the bytes that decrypting the file would read are the ones the
// scenario vouches for.
bool CheckEncryptedForm(const char* method, Checked& checked) {
  const ProtectedFile& file = checked.file;
  if (checked.expected.empty()) {
    wxLogError("%s: no hash is listed for %s to check its encrypted form; nothing is decrypted", method,
               file.shown);
    return false;
  }
  if (file.folder->Has(file.encrypted)) {
    if (HashEntry(*file.folder, file.encrypted, checked.identity) != checked.expected) {
      wxLogError("%s: %s%s does not match the hash listed for %s; nothing is decrypted", method, file.shown,
                 kEncryptedSuffix, file.shown);
      return false;
    }
    return true;
  }
  if (HashEntry(*file.folder, file.plain, checked.identity) != checked.expected) {
    wxLogError("%s: %s does not match its listed hash; nothing is decrypted", method, file.shown);
    return false;
  }
  return true;
}

void RunHook(const wxString& shown) {
  if (Hook()) Hook()(shown);
}

bool DecryptOne(const char* method, const Checked& checked, const FileDecryptor& decrypt) {
  const ProtectedFile& file = checked.file;
  const platform::OpenedFolder& folder = *file.folder;
  if (!folder.Has(file.encrypted) && !folder.Rename(file.plain, file.encrypted)) {
    wxLogWarning("%s: cannot rename %s to %s%s: %s", method, file.shown, file.shown, kEncryptedSuffix, ErrnoText());
    return false;
  }
  std::unique_ptr<platform::OpenedFile> input = folder.OpenRegularFile(file.encrypted);
  if (!input || input->GetIdentity().device != checked.identity.device ||
      input->GetIdentity().inode != checked.identity.inode) {
    wxLogError("%s: %s%s is not the file whose hash was checked; it is not decrypted", method, file.shown,
               kEncryptedSuffix);
    return false;
  }
  std::unique_ptr<platform::FolderFileWriter> output = folder.CreateFile(file.plain);
  if (!output) {
    wxLogWarning("%s: cannot create %s: %s", method, file.shown, ErrnoText());
    return false;
  }
  const ByteSource read = [&input](uint8_t* data, size_t size) { return input->Read(data, size); };
  const ByteSink write = [&output](const uint8_t* data, size_t size) { return output->Write(data, size); };
  if (!decrypt(read, write)) {
    wxLogWarning("%s: cannot decrypt %s%s", method, file.shown, kEncryptedSuffix);
    return false;
  }
  // The plain form gets the permission bits of the encrypted one, so a
  // workload program stays executable; only once it is complete.
  if (!output->Commit(input->GetPermissions())) {
    wxLogWarning("%s: cannot complete %s: %s", method, file.shown, ErrnoText());
    return false;
  }
  return true;
}

}  // namespace

void SetProtectedFileHook(ProtectedFileHook hook) { Hook() = std::move(hook); }

FileDecryptor DefaultFileDecryptor() {
  return [](const ByteSource& read, const ByteSink& write) {
    return DecryptBytes(read, write, GetKey(KEY_DECRYPT_PASSPHRASE), GetKey(KEY_DECRYPT_SALT));
  };
}

bool IsBenchmarkFileName(const wxString& fileName) {
  wxString folder;
  if (!platform::GetEnvironmentText("BENCHMARK_DIR", folder) || folder.empty()) return false;
  return platform::ResolvesInside(ExpandFileName(folder), ExpandFileName(fileName));
}

wxString ListedHashFor(const wxString& fileName, const ListedHashes& hashes) {
  const wxString wanted = ExpandFileName(fileName);
  wxString found;
  for (const auto& [name, sha] : hashes) {
    if (ExpandFileName(name) == wanted) found = sha;
  }
  return found;
}

bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes) {
  return DecryptFiles(fileNames, hashes, DefaultFileDecryptor());
}

bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes, const FileDecryptor& decrypt) {
  // Everything is checked before the first rename, so that a refusal leaves
  // every file as it was and nothing unchecked is ever put back under F.
  std::vector<Checked> files(fileNames.size());
  bool acceptable = true;
  for (size_t i = 0; i < fileNames.size(); ++i) {
    files[i].expected = ListedHashFor(fileNames[i], hashes);
    if (!OpenProtectedFile("DecryptFiles", fileNames[i], files[i].file) ||
        !CheckEncryptedForm("DecryptFiles", files[i]))
      acceptable = false;
  }
  if (!acceptable) return false;
  for (const Checked& checked : files) {
    RunHook(checked.file.shown);
    if (!DecryptOne("DecryptFiles", checked, decrypt)) {
      RestoreEncryptedFiles(fileNames, hashes);
      return false;
    }
  }
  return true;
}

bool RestoreEncryptedFiles(const wxArrayString& fileNames, const ListedHashes& hashes) {
  static const char kMethod[] = "RestoreEncryptedFiles";
  bool allRestored = true;
  for (const wxString& name : fileNames) {
    const wxString shown = ExpandFileName(name);
    // Neither form there: its folder may be moved away for now, and the
    // plain file with it. Its record must stay for a later put-back.
    if (!platform::NameExists(shown) && !platform::NameExists(shown + kEncryptedSuffix)) {
      wxLogError("%s: neither %s nor %s%s is there; it is not put back", kMethod, shown, shown, kEncryptedSuffix);
      allRestored = false;
      continue;
    }
    ProtectedFile file;
    if (!OpenProtectedFile(kMethod, name, file)) {
      allRestored = false;
      continue;
    }
    // A decryption killed half-way left part of the plain text beside the
    // file: it goes, whatever else is there.
    file.folder->RemoveLeftovers(file.plain);
    if (!file.folder->Has(file.encrypted)) continue;
    // Only the encrypted form the scenario vouches for goes back under F: a
    // planted one would replace the shipped file.
    const wxString expected = ListedHashFor(name, hashes);
    platform::FileIdentity identity;
    if (expected.empty() || HashEntry(*file.folder, file.encrypted, identity) != expected) {
      wxLogError("%s: %s%s does not match the hash listed for %s; it is not put back", kMethod, shown,
                 kEncryptedSuffix, shown);
      allRestored = false;
      continue;
    }
    RunHook(shown);
    if (!file.folder->Rename(file.encrypted, file.plain)) {
      wxLogWarning("%s: cannot rename %s%s to %s: %s", kMethod, shown, kEncryptedSuffix, shown, ErrnoText());
      allRestored = false;
      continue;
    }
    if (!file.folder->Holds(file.plain, identity)) {
      wxLogError("%s: %s%s was replaced between its check and its rename; %s is not the file listed", kMethod,
                 shown, kEncryptedSuffix, shown);
      allRestored = false;
    }
  }
  return allRestored;
}
