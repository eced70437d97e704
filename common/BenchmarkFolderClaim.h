#pragma once

#include <memory>

#include <wx/string.h>

namespace platform {
class FolderClaim;
}

// The benchmark folder from BENCHMARK_DIR; empty when the variable is unset,
// empty, not UTF-8 or not an absolute path, all of which would put every
// file of a run somewhere else. Both programs refuse to start without one.
wxString BenchmarkFolderFromEnvironment();

// Claims the benchmark folder for `program` (one of the product's programs).
// Null when another program holds it, with `refusal` set to the text for the
// user, which says which program that is: the program must then end without
// touching the folder.
std::unique_ptr<platform::FolderClaim> ClaimBenchmarkFolder(const wxString& folder, const wxString& program,
                                                            wxString* refusal);
