#pragma once

#include "platform/ICommandRunner.h"

namespace platform {

// Runs commands as child processes with their output on a pipe. Harmless by
// itself: what a command does is its caller's choice.
class PipeCommandRunner : public ICommandRunner {
 public:
  bool Run(const std::vector<wxString>& arguments, std::string& output) override;
};

}  // namespace platform
