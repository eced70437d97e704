#pragma once

#include <utility>
#include <vector>

#include <wx/string.h>

namespace platform {

// What to start: a program and its arguments, never a shell command line.
struct ProcessCommand {
  // The program first, then its arguments, each passed on unchanged (UTF-8).
  // A program name without "/" is looked up on PATH; a relative path counts
  // from the working folder.
  std::vector<wxString> arguments;
  // Empty: the child starts in our own current folder.
  wxString workingFolder;
  // Set in the child on top of the environment it inherits from us.
  std::vector<std::pair<wxString, wxString>> environment;

  // Splits a command line the Unix way: blanks separate arguments, quotes
  // group, a backslash takes the next character literally. No shell sees
  // the text, so pipes, redirections and wildcards are plain characters.
  static ProcessCommand FromCommandLine(const wxString& commandLine);
};

}  // namespace platform
