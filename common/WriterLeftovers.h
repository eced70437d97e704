#pragma once

#include <wx/string.h>

// A program killed while it saved a file leaves the writer's temporary file
// ("<name>.tmp.<pid>.<counter>") beside the file's final name. Both programs
// take them away at start, where their files live: the state files, logs
// and records in bin/, every run's folder below Results/ and every error
// folder of a run. Only regular files of that form go; folders and links
// are never followed. Returns how many went.
int RemoveBenchmarkWriterLeftovers(const wxString& benchmarkDir);
