#include "harness/actions/ActionEncrypt.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include "common/EncryptedFiles.h"
#include "common/ErrorTable.h"
#include "common/HarnessState.h"
#include "common/Utils.h"
#include "platform/DurableFiles.h"

ActionEncrypt::ActionEncrypt(wxEvtHandler* owner, int completionEventId, bool debug)
    : ActionScenarioSecurity(owner, completionEventId, REQUEST_ENCRYPT, debug) {}

void ActionEncrypt::DoSecurityWork(Scenario& scenario) {
  const wxArrayString files = scenario.GetEncryptedFiles();
  if (!RestoreEncryptedFiles(files, scenario.GetHashes())) {
    SetStatus(ERROR_INTEGRITY_ENCRYPT);
    SetErrorText("Failed while encrypting files");
    return;
  }
  const wxString path = ExpandFileName(HARNESS_STATE_FILE);
  if (!wxFileExists(path)) {
    SetStatus(0);
    return;
  }

  // Files of another scenario that are still decrypted keep their record. A
  // state file that cannot be read or fails its signature is not ours to
  // remove: the names it may hold would be lost with it.
  wxArrayString remaining;
  HarnessState recorded;
  if (!recorded.Read(HARNESS_STATE_FILE, true)) {
    wxLogError("%s: state file %s cannot be read or fails its signature; it is left as it is",
               "ActionEncrypt::DoSecurityWork", path);
    SetStatus(ERROR_REMOVE_HARNESS_STATE);
    SetErrorText("Failed to remove state file");
    return;
  }
  for (const wxString& name : recorded.GetEncryptedFiles()) {
    if (files.Index(name, true) == wxNOT_FOUND && remaining.Index(name, true) == wxNOT_FOUND) remaining.Add(name);
  }
  if (remaining.empty()) {
    // Synced after the files went back: the encrypted forms are on disk
    // before their record is gone.
    if (!platform::RemoveFileDurably(path, "ActionEncrypt::DoSecurityWork")) {
      SetStatus(ERROR_REMOVE_HARNESS_STATE);
      SetErrorText("Failed to remove state file");
      return;
    }
    SetStatus(0);
    return;
  }
  HarnessState rest;
  rest.AddEncryptedFiles(remaining, recorded.GetRecordedHashes());
  if (!rest.Save(HARNESS_STATE_FILE)) {
    SetStatus(ERROR_SAVE_HARNESS_STATE);
    SetErrorText("Failed to save state file");
    return;
  }
  SetStatus(0);
}
