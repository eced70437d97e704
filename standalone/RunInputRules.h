#pragma once

#include <wx/string.h>

// The rules a new run's inputs follow, wherever they come from (the main
// window or the command line). Each check returns the message that tells
// the user what is wrong, or an empty text when the value is fine. No GUI.
namespace run_inputs {

// Characters a project name may not hold: it names a folder and a file.
inline constexpr char kInvalidProjectCharacters[] = "\\/:*?\"|<>";
inline constexpr int kMaxIterations = 100;

// (220 - the length of BENCHMARK_DIR) / 2, both in bytes of UTF-8 as the
// file names they make; BENCHMARK_DIR read at each call.
int MaxProjectNameLength();
bool IsProjectNameTooLong(const wxString& name);
wxString CheckProjectName(const wxString& name);
wxString CheckIterations(long long iterations);
// Retries and the wait before a retry (seconds): 0 or more.
wxString CheckRetries(long long retries);
wxString CheckRetryWait(long long seconds);

}  // namespace run_inputs
