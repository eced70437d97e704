#include "harness/actions/ActionDecrypt.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include "common/EncryptedFiles.h"
#include "common/ErrorTable.h"
#include "common/HarnessState.h"
#include "common/Utils.h"
#include "platform/DurableFiles.h"

namespace {

bool SaveState(const wxArrayString& fileNames, const ListedHashes& hashes) {
  HarnessState state;
  state.AddEncryptedFiles(fileNames, hashes);
  return state.Save(HARNESS_STATE_FILE);
}

}  // namespace

ActionDecrypt::ActionDecrypt(wxEvtHandler* owner, int completionEventId, bool debug)
    : ActionScenarioSecurity(owner, completionEventId, REQUEST_DECRYPT, debug) {}

void ActionDecrypt::DoSecurityWork(Scenario& scenario) {
  const wxArrayString files = scenario.GetEncryptedFiles();

  // Files another scenario left decrypted stay recorded beside ours. A state
  // file that cannot be read or fails its signature is kept as it is for
  // whoever looks into it: writing ours over it would lose the names it may
  // hold, and those files would stay plain after a crash. Nothing is
  // decrypted then.
  const bool hadStateFile = wxFileExists(ExpandFileName(HARNESS_STATE_FILE));
  wxArrayString recorded;
  ListedHashes recordedHashes;
  if (hadStateFile) {
    HarnessState earlier;
    if (!earlier.Read(HARNESS_STATE_FILE, true)) {
      wxLogError("%s: state file %s cannot be read or fails its signature; nothing is decrypted",
                 "ActionDecrypt::DoSecurityWork", ExpandFileName(HARNESS_STATE_FILE));
      SetStatus(ERROR_SAVE_HARNESS_STATE);
      SetErrorText("Failed to save state file");
      return;
    }
    recorded = earlier.GetEncryptedFiles();
    recordedHashes = earlier.GetRecordedHashes();
  }
  wxArrayString merged = recorded;
  // Each file keeps the hash its encrypted form must match to be put back.
  ListedHashes mergedHashes = recordedHashes;
  for (const wxString& name : files) {
    if (merged.Index(name, true) == wxNOT_FOUND) merged.Add(name);
    const wxString sha = ListedHashFor(name, scenario.GetHashes());
    if (!sha.empty()) mergedHashes[name] = sha;
  }

  if (!SaveState(merged, mergedHashes)) {
    RestoreEncryptedFiles(files, scenario.GetHashes());
    SetStatus(ERROR_SAVE_HARNESS_STATE);
    SetErrorText("Failed to save state file");
    return;
  }
  if (!DecryptFiles(files, scenario.GetHashes())) {
    // Every file of ours is encrypted again: the record goes back to what it
    // was before.
    const bool restored = hadStateFile && !recorded.empty() ? SaveState(recorded, recordedHashes)
                                                             : platform::RemoveFileDurably(
                                                                   ExpandFileName(HARNESS_STATE_FILE),
                                                                   "ActionDecrypt::DoSecurityWork");
    if (!restored) {
      wxLogWarning("%s: could not take the failed files out of %s", "ActionDecrypt::DoSecurityWork",
                   ExpandFileName(HARNESS_STATE_FILE));
    }
    SetStatus(ERROR_INTEGRITY_DECRYPT);
    SetErrorText("Failed while decrypting files");
    return;
  }
  SetStatus(0);
}
