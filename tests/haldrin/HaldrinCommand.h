#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"

namespace haldrin_test {

// Starts the built haldrin-log with `arguments` in this process's
// environment (so it finds the test's store); null when it cannot be started.
inline std::unique_ptr<testing_support::ChildProgram> StartHaldrinLog(const std::vector<std::string>& arguments) {
  testing_support::ProgramCommand command{{HALDRIN_LOG_PATH}, {}, {}};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  auto program = std::make_unique<testing_support::ChildProgram>();
  if (!program->Start(command)) return nullptr;
  return program;
}

// The exit status of a started haldrin-log; -1 when it did not exit normally
// or never started.
inline int WaitForHaldrinLog(testing_support::ChildProgram* program) {
  if (program == nullptr) return -1;
  program->Wait();
  return program->ExitCode();
}

inline int RunHaldrinLog(const std::vector<std::string>& arguments) {
  return WaitForHaldrinLog(StartHaldrinLog(arguments).get());
}

// The fields of `record` as haldrin-log arguments: the command joins them
// with commas again, so any record without CR, LF or NUL can be written.
inline std::vector<std::string> RecordFields(const std::string& record) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type comma = record.find(',', start);
    fields.push_back(record.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace haldrin_test
