#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ICommandRunner.h"

namespace platform {

// Answers each command with the output scripted for its program (the first
// argument); a program without a script cannot be started. Every call is
// recorded, arguments joined by blanks.
class ScriptedCommandRunner : public ICommandRunner {
 public:
  bool Run(const std::vector<wxString>& arguments, std::string& output) override {
    wxString line;
    for (const wxString& argument : arguments) line += (line.empty() ? "" : " ") + argument;
    calls.push_back(std::string(line.utf8_str()));
    output.clear();
    if (arguments.empty()) return false;
    auto script = outputs.find(std::string(arguments[0].utf8_str()));
    if (script == outputs.end()) return false;
    output = script->second.substr(0, kMaxOutput);
    return true;
  }

  std::map<std::string, std::string> outputs;
  std::vector<std::string> calls;
};

}  // namespace platform
