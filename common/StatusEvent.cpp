/*
 * Each setter stores its value and raises the matching flag. No code here clears a flag, so a
 * field once set stays flagged in the event and in its clones. SetBatteryPercent raises both
 * battery flags.
 */
#include "common/StatusEvent.h"

void StatusEvent::SetProject(const wxString& project) {
  project_ = project;
  projectValid_ = true;
}

void StatusEvent::SetStatusMessage(const wxString& message) {
  statusMessage_ = message;
  statusMessageValid_ = true;
}

void StatusEvent::SetScenario(const wxString& scenario) {
  scenario_ = scenario;
  scenarioValid_ = true;
}

void StatusEvent::SetProgress(int32_t progress) {
  progress_ = progress;
  progressValid_ = true;
}

void StatusEvent::SetBatteryPercent(double percent, bool plugged) {
  batteryPercent_ = percent;
  plugged_ = plugged;
  batteryPercentValid_ = true;
  pluggedValid_ = true;
}
