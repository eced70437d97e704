/*
 * Keeps the names of decrypted workload files, with their hashes, in a signed XML document so they
 * can be put back to encrypted form after a crash. A run records names with AddEncryptedFiles,
 * then Save. A later start calls CleanLeftoverHarnessState, which calls Read with the signature
 * checked, then CleanState. CleanState passes GetEncryptedFiles and GetRecordedHashes to
 * RestoreEncryptedFiles and then deletes the file. Every reader returns empty or false when
 * document_ is null, which is the state a failed signature check leaves.
 */
#include "common/HarnessState.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "common/EncryptedFiles.h"
#include "common/FileSizeLimits.h"
#include "common/KeyTable.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "platform/DurableFiles.h"

namespace {

const char kRootName[] = "state";
const char kEntryName[] = "encrypt";
const char kHashAttribute[] = "sha";

}  // namespace

HarnessState::HarnessState() {
  document_->GetRoot().SetName(kRootName);
  SetSizeLimit(MAX_HARNESS_STATE_FILE_BYTES, "harness state file");
}

HarnessState::~HarnessState() = default;

void HarnessState::AddEncryptedFiles(const wxArrayString& fileNames, const ListedHashes& hashes) {
  if (document_ == nullptr) return;
  Xml2Node root = document_->GetRoot();
  for (const wxString& name : fileNames) {
    Xml2Node entry = root.NewTextChild(kEntryName, name);
    const wxString sha = ListedHashFor(name, hashes);
    // With no listed hash there is no sha attribute, and GetRecordedHashes then leaves that name
    // out.
    if (!sha.empty()) entry.NewProp(kHashAttribute, sha);
  }
}

ListedHashes HarnessState::GetRecordedHashes() {
  ListedHashes hashes;
  if (document_ == nullptr) return hashes;
  for (Xml2Node child = document_->GetRoot().GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    // Text nodes and elements with other names are skipped, as in GetEncryptedFiles, so both read
    // the same entries.
    if (!child.IsElement() || child.GetName() != kEntryName) continue;
    const wxString sha = child.GetProp(kHashAttribute);
    if (!sha.empty()) hashes[child.GetContent()] = sha;
  }
  return hashes;
}

wxArrayString HarnessState::GetEncryptedFiles() {
  wxArrayString names;
  if (document_ == nullptr) return names;
  for (Xml2Node child = document_->GetRoot().GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    if (child.IsElement() && child.GetName() == kEntryName) names.Add(child.GetContent());
  }
  return names;
}

bool HarnessState::Save(const wxString& fileName) {
  const wxString path = ExpandFileName(fileName);
  // Signing comes first, so a failed signature returns before anything is written; `path` is used
  // only in messages.
  if (!ConfigFile::Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString())) {
    wxLogVerbose("%s: failed to sign state file %s", "HarnessState::Save", path);
    return false;
  }
  if (!ConfigFile::Save(fileName)) {
    wxLogVerbose("%s: failed to save state file %s", "HarnessState::Save", path);
    return false;
  }
  return true;
}

bool HarnessState::Read(const wxString& fileName, bool verify) {
  const wxString path = ExpandFileName(fileName);
  // Checked first so that a missing file gets its own message instead of a read failure.
  if (!wxFileExists(path)) {
    wxLogVerbose("%s: state file %s does not exist", "HarnessState::Read", path);
    return false;
  }
  if (!ConfigFile::Read(fileName, kRootName)) {
    wxLogVerbose("%s: unable to read state file %s", "HarnessState::Read", path);
    return false;
  }
  if (verify && !CheckSig(GetKey(KEY_DOCUMENT_SIGNING), wxString())) {
    wxLogVerbose("%s: failed to validate state file signature", "HarnessState::Read");
    // Dropping the document makes every later reader see no entries and makes CleanState return
    // false, so nothing a badly signed file lists is acted on.
    document_.reset();
    return false;
  }
  return true;
}

bool HarnessState::CleanState(const wxString& fileName, wxArrayString* notPutBack) {
  if (document_ == nullptr) return false;
  // Files are put back before the state file is removed. If any file fails, the state file stays
  // and the next start tries again.
  if (!RestoreEncryptedFiles(GetEncryptedFiles(), GetRecordedHashes(), notPutBack)) {
    wxLogVerbose("%s: unable to remove all encrypted files", "HarnessState::CleanState");
    return false;
  }
  const wxString path = ExpandFileName(fileName);
  // A state file that is already gone counts as cleaned.
  if (!wxFileExists(path)) return true;
  // Synced: after a power cut the state must never be gone while the
  // files it lists are still plain.
  if (!platform::RemoveFileDurably(path, "HarnessState::CleanState")) {
    wxLogVerbose("%s: unable to remove statefile: %s", "HarnessState::CleanState", path);
    return false;
  }
  return true;
}

bool CleanLeftoverHarnessState(const wxString& fileName, wxArrayString* notPutBack) {
  const wxString path = ExpandFileName(fileName);
  if (!wxFileExists(path)) {
    // A folder, device or pipe in its place is no state to put back, and
    // no start may pass over it as if nothing were there.
    if (!wxFileName::Exists(path, wxFILE_EXISTS_ANY)) return true;
    wxLogWarning("%s: %s is not a file", "CleanLeftoverHarnessState", path);
    return false;
  }
  HarnessState state;
  // CleanState runs only after a verified Read; a failed read leaves the file in place.
  return state.Read(fileName, true) && state.CleanState(fileName, notPutBack);
}
