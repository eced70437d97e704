/*
 * Runs the security step on a parsed scenario. In debug mode it logs and succeeds without hashing
 * anything. Otherwise it checks the listed file hashes and reports an integrity error at the first
 * mismatch.
 */
#include "harness/actions/ActionCheckSecurity.h"

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "common/Utils.h"

ActionCheckSecurity::ActionCheckSecurity(wxEvtHandler* owner, int completionEventId, bool debug)
    : ActionScenarioSecurity(owner, completionEventId, REQUEST_SECURITY, debug) {}

void ActionCheckSecurity::DoSecurityWork(Scenario& scenario) {
  // This is set before the debug test, so the status text shows in both modes.
  SetStatusText("Integrity Check...");
  if (IsDebug()) {
    wxLogVerbose("%s: skipping security check on %s scenario since running in debug mode",
                 "ActionCheckSecurity::DoWork", ShownInLog(scenario.GetName()));
    SetStatus(0);
    return;
  }
  wxLogMessage("%s: performing security check on %s scenario", "ActionCheckSecurity::DoWork",
               ShownInLog(scenario.GetName()));
  // CheckHashes logs nothing itself, so the error text set here is the only report of the failure.
  if (!scenario.CheckHashes()) {
    SetStatus(ERROR_INTEGRITY_CHECK);
    SetErrorText("Security check failed while hashing files");
    return;
  }
  SetStatus(0);
}
