/*
 * Each setter stores its value in the matching public field. Each setter except SetIteration also
 * logs the value verbosely under its own name.
 */
#include "standalone/RunDisplayLog.h"

#include <wx/log.h>

void RunDisplayLog::SetProject(const wxString& value) {
  project = value;
  wxLogVerbose("%s: project %s", "RunDisplayLog::SetProject", value);
}

void RunDisplayLog::SetScenario(const wxString& value) {
  scenario = value;
  wxLogVerbose("%s: scenario %s", "RunDisplayLog::SetScenario", value);
}

void RunDisplayLog::SetStatus(const wxString& value) {
  status = value;
  wxLogVerbose("%s: %s", "RunDisplayLog::SetStatus", value);
}

void RunDisplayLog::SetProgress(int32_t value) {
  progress = value;
  // The cast gives %d the int it expects.
  wxLogVerbose("%s: %d%%", "RunDisplayLog::SetProgress", static_cast<int>(value));
}

void RunDisplayLog::SetIteration(int32_t current, int32_t total, bool debugMode) {
  currentIteration = current;
  totalIterations = total;
  debug = debugMode;
}
