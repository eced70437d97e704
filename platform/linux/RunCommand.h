#pragma once

#include <string>
#include <vector>

namespace platform {

// Runs a program from an argument vector (no shell) and waits for it.
// Returns its exit code, or -1 when it could not be started or was killed.
int RunCommand(const std::vector<std::string>& argv);

}  // namespace platform
