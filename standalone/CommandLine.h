#pragma once

#include <memory>

#include <wx/string.h>

class Aggregation;
class ControllerState;
class wxCmdLineParser;

// The benchmark program's command line: switches and options become settings
// of the controller state, and the scenarios option picks the plan's groups.
// Used once, at a fresh start; a resumed run takes everything from its state
// file. Syntax errors and the usage listing go through the toolkit's message
// output. Main thread only.
class CommandLine {
 public:
  CommandLine();
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // `argv` holds UTF-8 texts, argv[0] the program. False for a bad command
  // line, for the help switch and without a state; the state is then only
  // partly updated or not at all.
  bool Parse(ControllerState* state, int argc, char** argv);
  // Shows the listing of every switch and option.
  void Usage();
  // Applies the scenarios option to the plan's groups. False, after a
  // message box, when a name is no group's id.
  bool SelectGroups(Aggregation& plan, bool debug);
  bool HasProject() const { return projectGiven_; }
  // Every argument after the program's name, each followed by one blank.
  const wxString& GetCommandLine() const { return joined_; }

 private:
  std::unique_ptr<wxCmdLineParser> parser_;
  bool projectGiven_ = false;
  wxString joined_;
};
