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

// How a name's check treats a link at the name itself. Decrypting reads
// through the names, so a link at either one must end inside the benchmark
// folder; putting back only renames entries of the folder, so a link there
// is an entry like any other, replaced and never followed.
enum class LinkAtName { kMustEndInside, kIsAnEntry };

// The benchmark folder resolved, and the folder part of `expanded` relative
// to it; false when the folder that holds the name does not lie inside, or
// the name names no entry of it.
bool SplitInsideBenchmarkDir(const wxString& benchmarkDir, const wxString& expanded, wxString& root,
                             wxString& relativeFolder, wxString& entry) {
  entry = expanded.AfterLast('/');
  if (entry.empty() || entry == "." || entry == "..") return false;
  wxString resolvedRoot;
  wxString resolvedParent;
  const wxString parent = expanded.BeforeLast('/');
  if (!platform::ResolveName(benchmarkDir, resolvedRoot) ||
      !platform::ResolveName(parent.empty() && expanded.StartsWith("/") ? wxString("/") : parent, resolvedParent))
    return false;
  root = resolvedRoot;
  if (resolvedParent == resolvedRoot) {
    relativeFolder.clear();
    return true;
  }
  const wxString prefix = resolvedRoot == "/" ? resolvedRoot : resolvedRoot + "/";
  return resolvedParent.StartsWith(prefix, &relativeFolder);
}

// Opens the folder of the stored name `fileName`, which must lie inside
// %BENCHMARK_DIR% (with its encrypted form, as `links` says); "" when it
// did, else why not, naming the file.
wxString OpenProtectedFile(const wxString& fileName, LinkAtName links, ProtectedFile& file) {
  file.shown = ExpandFileName(fileName);
  const wxString outside = wxString::Format("%s does not resolve to a file inside BENCHMARK_DIR", file.shown);
  wxString folder;
  if (!platform::GetEnvironmentText("BENCHMARK_DIR", folder) || folder.empty()) return outside;
  const wxString benchmarkDir = ExpandFileName(folder);
  wxString root;
  wxString relative;
  if (!SplitInsideBenchmarkDir(benchmarkDir, file.shown, root, relative, file.plain)) return outside;
  file.encrypted = file.plain + kEncryptedSuffix;
  if (links == LinkAtName::kMustEndInside) {
    for (const wxString& name : {file.shown, file.shown + kEncryptedSuffix}) {
      if (!platform::ResolvesInside(benchmarkDir, name))
        return wxString::Format("%s does not resolve to a file inside BENCHMARK_DIR", name);
    }
  }
  // Opened one folder at a time without following a link: a folder
  // swapped for a link since the check above is refused here.
  file.folder = platform::OpenedFolder::Open(root, relative);
  if (!file.folder) return wxString::Format("%s (%s)", outside, ErrnoText());
  return wxString();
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
    const wxString refusal = OpenProtectedFile(fileNames[i], LinkAtName::kMustEndInside, files[i].file);
    if (!refusal.empty()) {
      wxLogError("%s: %s; it is not touched", "DecryptFiles", refusal);
      acceptable = false;
    } else if (!CheckEncryptedForm("DecryptFiles", files[i])) {
      acceptable = false;
    }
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
  return RestoreEncryptedFiles(fileNames, hashes, nullptr);
}

bool RestoreEncryptedFiles(const wxArrayString& fileNames, const ListedHashes& hashes, wxArrayString* notPutBack) {
  static const char kMethod[] = "RestoreEncryptedFiles";
  bool allRestored = true;
  // One error line and one entry of `notPutBack` per file that stays as it
  // is, each saying which file and why.
  const auto refuse = [&](const wxString& why) {
    wxLogError("%s: %s; it is not put back", kMethod, why);
    if (notPutBack != nullptr) notPutBack->Add(why);
    allRestored = false;
  };
  for (const wxString& name : fileNames) {
    const wxString shown = ExpandFileName(name);
    const wxString encrypted = shown + kEncryptedSuffix;
    // Neither form there: its folder may be moved away for now, and the
    // plain file with it. Its record must stay for a later put-back.
    if (!platform::NameExists(shown) && !platform::NameExists(encrypted)) {
      refuse(wxString::Format("neither %s nor %s is there", shown, encrypted));
      continue;
    }
    // A link at either name is an entry of the folder like any other: the
    // rename below replaces a link at F, and the check of F.enc never reads
    // through one.
    ProtectedFile file;
    const wxString refusal = OpenProtectedFile(name, LinkAtName::kIsAnEntry, file);
    if (!refusal.empty()) {
      refuse(refusal);
      continue;
    }
    // A decryption killed half-way left part of the plain text beside the
    // file: it goes, whatever else is there.
    file.folder->RemoveLeftovers(file.plain);
    if (!file.folder->Has(file.encrypted)) {
      // What is at F is left alone, but a link there is no protected file
      // in any form, and nothing is beside it to put back.
      if (platform::IsLink(shown))
        refuse(wxString::Format("%s is a symbolic link and its encrypted form %s is not there", shown, encrypted));
      continue;
    }
    // Only the encrypted form the scenario vouches for goes back under F: a
    // planted one would replace the shipped file.
    const wxString expected = ListedHashFor(name, hashes);
    platform::FileIdentity identity;
    if (platform::IsLink(encrypted)) {
      refuse(wxString::Format("%s is a symbolic link, not the encrypted form listed for %s", encrypted, shown));
      continue;
    }
    if (expected.empty() || HashEntry(*file.folder, file.encrypted, identity) != expected) {
      refuse(wxString::Format("%s does not match the hash listed for %s", encrypted, shown));
      continue;
    }
    RunHook(shown);
    if (!file.folder->Rename(file.encrypted, file.plain)) {
      const wxString why = wxString::Format("cannot rename %s to %s: %s", encrypted, shown, ErrnoText());
      wxLogWarning("%s: %s", kMethod, why);
      if (notPutBack != nullptr) notPutBack->Add(why);
      allRestored = false;
      continue;
    }
    if (!file.folder->Holds(file.plain, identity)) {
      const wxString why = wxString::Format("%s was replaced between its check and its rename; %s is not the file "
                                            "listed",
                                            encrypted, shown);
      wxLogError("%s: %s", kMethod, why);
      if (notPutBack != nullptr) notPutBack->Add(why);
      allRestored = false;
    }
  }
  return allRestored;
}
