#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// How a test starts a program: from an argument vector, never through a
// shell, so blanks, quotes and odd bytes reach the program as they are.
struct ProgramCommand {
  // The program (looked up on PATH when it holds no "/"), then its
  // arguments.
  std::vector<std::string> arguments;
  // "NAME=value" entries set on top of the test's own environment.
  std::vector<std::string> environment;
  // Where standard output and error go, created or emptied; /dev/null when
  // empty. Standard input is always /dev/null.
  std::string outputFile;
};

// One program a test started, as a process of its own. One that still runs
// when this goes away is killed with SIGKILL and reaped. Not thread-safe.
class ChildProgram {
 public:
  ChildProgram() = default;
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Starts `command`, ending the program this started before; false when
  // it could not be started.
  bool Start(const ProgramCommand& command);
  // Its process id; 0 before it started.
  pid_t Pid() const { return pid_; }
  // Whether it has ended, reaping it then; never blocks. False when it never
  // started.
  bool Ended();
  // Blocks until it ends.
  void Wait();
  // Sends `signal` while it runs.
  void Signal(int signal);
  // SIGKILL while it runs, then reaped.
  void Kill();
  // Once it ended: its exit status, or -1 when a signal ended it.
  int ExitCode() const { return exitCode_; }
  // How it ended, for a test's messages ("exit status 2", "signal 9"), or
  // "running".
  const std::string& Ending() const { return ending_; }

 private:
  bool Reap(bool block);

  pid_t pid_ = 0;
  bool ended_ = false;
  int exitCode_ = -1;
  std::string ending_ = "running";
};

// Runs `command` to its end. Its exit status, or -1 when it could not be
// started or a signal ended it.
int RunProgram(const ProgramCommand& command);

// Runs `arguments` to its end with its standard output read through a pipe
// into `output` and its standard error on /dev/null. Its exit status, or -1
// when it could not be started or a signal ended it.
int RunProgramForOutput(const std::vector<std::string>& arguments, std::string& output);

}  // namespace testing_support
