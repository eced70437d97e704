#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

namespace platform {

// Runs a short outside command and hands back what it wrote. Main thread
// only; the caller waits for the command's end.
class ICommandRunner {
 public:
  // How much of a command's output is kept.
  static constexpr size_t kMaxOutput = 4096;

  ICommandRunner() = default;
  virtual ~ICommandRunner() = default;
  ICommandRunner(const ICommandRunner&) = delete;
  ICommandRunner& operator=(const ICommandRunner&) = delete;

  // Starts `arguments` (the program by absolute path, then its arguments;
  // never a shell) with standard input and error on /dev/null and the C
  // locale, reads its standard output through a pipe while it runs and
  // waits for its end. `output` gets the first kMaxOutput bytes; the rest is
  // read and dropped, so a talkative command never stalls on a full pipe.
  // False, with `output` empty, when the command could not be started.
  virtual bool Run(const std::vector<wxString>& arguments, std::string& output) = 0;
};

}  // namespace platform
