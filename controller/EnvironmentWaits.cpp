/*
 * Reads test-set waits in milliseconds from the environment, checks each as digits only within the
 * hour limit, and applies the reconnection wait to both first reconnection timings.
 */
#include "controller/EnvironmentWaits.h"

#include <cstdlib>

#include <wx/log.h>

#include "common/NumberText.h"

bool ReadWaitFromEnvironment(const char* name, int& milliseconds) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return false;
  const wxString text = wxString::FromUTF8(raw);
  // An empty text or one over ten characters fails; the loop then fails a sign, a space or "1e3";
  // "3600001" passes both but exceeds the limit.
  bool digitsOnly = !text.empty() && text.length() <= 10;
  for (wxUniChar c : text) digitsOnly = digitsOnly && c >= '0' && c <= '9';
  int32_t value = 0;
  if (!digitsOnly || !ParseLeadingInt32(text, value) || value > kMaxEnvironmentWaitMs) {
    wxLogWarning("%s: %s=\"%s\" is no wait in milliseconds from 0 to %d; ignored", "ReadWaitFromEnvironment", name,
                 text, kMaxEnvironmentWaitMs);
    return false;
  }
  milliseconds = value;
  return true;
}

void ApplyReconnectWaitFromEnvironment(ControllerTimings& timings) {
  int wait = 0;
  if (!ReadWaitFromEnvironment(kReconnectWaitVariable, wait)) return;
  timings.firstReconnectMs = wait;
  timings.firstReconnectNoRebootMs = wait;
}
