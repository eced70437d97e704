#include "standalone/RunInputRules.h"

#include <climits>

#include "platform/EnvironmentText.h"

namespace run_inputs {

namespace {

// File names are bytes: a name of letters outside ASCII makes a longer one
// than its count of characters says.
int NameBytes(const wxString& text) { return static_cast<int>(text.utf8_str().length()); }

}  // namespace

int MaxProjectNameLength() {
  wxString folder;
  if (!platform::GetEnvironmentText("BENCHMARK_DIR", folder)) folder.clear();
  return (220 - NameBytes(folder)) / 2;
}

bool IsProjectNameTooLong(const wxString& name) { return NameBytes(name) > MaxProjectNameLength(); }

wxString CheckProjectName(const wxString& name) {
  if (name.empty() || name.find_first_not_of(" \t\r") == wxString::npos) return "Invalid project name";
  if (name.find_first_of(kInvalidProjectCharacters) != wxString::npos)
    return wxString::Format("Invalid Project name:\n%s\nInvalid characters include: %s", name,
                            kInvalidProjectCharacters);
  // A control character cannot be typed into the window; from the command
  // line it would make a folder name no one can type either.
  for (const wxUniChar character : name)
    if (character < 32 || character == 127) return "Invalid project name";
  if (IsProjectNameTooLong(name)) return "Project name is too long";
  return wxString();
}

wxString CheckIterations(long long iterations) {
  if (iterations >= 1 && iterations <= kMaxIterations) return wxString();
  return wxString::Format("Invalid iteration value (%lld)", iterations);
}

wxString CheckRetries(long long retries) {
  if (retries >= 0 && retries <= INT_MAX) return wxString();
  return wxString::Format("Invalid number of retries (%lld)", retries);
}

wxString CheckRetryWait(long long seconds) {
  if (seconds >= 0 && seconds <= INT_MAX) return wxString();
  return wxString::Format("Invalid retry wait (%lld)", seconds);
}

}  // namespace run_inputs
