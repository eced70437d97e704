#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace haldrin_test {

// Starts the built haldrin-log with `arguments` in this process's
// environment (so it finds the test's store); -1 when it cannot be started.
inline pid_t StartHaldrinLog(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{HALDRIN_LOG_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, HALDRIN_LOG_PATH, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The exit status of a started haldrin-log; -1 when it did not exit normally.
inline int WaitForHaldrinLog(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunHaldrinLog(const std::vector<std::string>& arguments) {
  return WaitForHaldrinLog(StartHaldrinLog(arguments));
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
