#pragma once

#include <string>
#include <vector>

namespace platform {

// Runs a program from an argument vector (no shell) and waits for it.
// Returns its exit code, or -1 when it could not be started or was killed.
int RunCommand(const std::vector<std::string>& argv);

// The same, with what the program writes to its standard error output read
// through a pipe into `errors` (the first 4096 bytes; the rest is dropped).
int RunCommandForErrors(const std::vector<std::string>& argv, std::string& errors);

}  // namespace platform
