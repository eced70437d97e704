#pragma once

#include <memory>

#include <wx/string.h>

namespace platform {
class FolderClaim;
}

// Why BENCHMARK_DIR cannot serve as the benchmark folder, as the text for
// the user; empty when it can. Unset, empty, not UTF-8 or not an absolute
// path would each put every file of a run somewhere else, and a control
// character would forge log lines and keep the log-on entry from being
// written, so both programs refuse to start with it.
wxString BenchmarkFolderProblem();

// The benchmark folder from BENCHMARK_DIR; empty whenever
// BenchmarkFolderProblem() names a problem.
wxString BenchmarkFolderFromEnvironment();

// Claims the benchmark folder for `program` (one of the product's programs).
// Null when another program holds it, with `refusal` set to the text for the
// user, which says which program that is: the program must then end without
// touching the folder.
std::unique_ptr<platform::FolderClaim> ClaimBenchmarkFolder(const wxString& folder, const wxString& program,
                                                            wxString* refusal);
