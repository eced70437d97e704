/*
 * Starts test programs with posix_spawnp from an argument vector, with the test's environment plus
 * overrides and with redirected standard streams. ChildProgram holds one pid and reaps it through
 * waitpid, caching how it ended so later queries never wait again. RunProgramForOutput instead
 * spawns onto a pipe, drains it, then reaps the child itself.
 */
#include "tests/support/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace testing_support {

namespace {

// The test's environment with `overrides` ("NAME=value") set on top.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  // With environ holding "HOME=/a" and "PATH=/b" and overrides {"HOME=/c"}, "HOME=/a" is dropped
  // and the result is "PATH=/b", "HOME=/c"; the rfind(..., 0) == 0 test is a prefix match on
  // "NAME=".
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const std::string& override : overrides) replaced = replaced || override.rfind(name + "=", 0) == 0;
    if (!replaced) merged.push_back(variable);
  }
  merged.insert(merged.end(), overrides.begin(), overrides.end());
  return merged;
}

// The pointers point into `texts`, which must outlive them unchanged; the trailing null ends the
// argv or envp list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts `command` with standard output on `outputPipe` when that is not
// -1 (standard error then on /dev/null); 0 when it could not be started.
pid_t Spawn(const ProgramCommand& command, int outputPipe) {
  if (command.arguments.empty()) return 0;
  std::vector<std::string> arguments = command.arguments;
  std::vector<std::string> environment = MergedEnvironment(command.environment);
  const std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*> envp = Pointers(environment);
  const std::string output = command.outputFile.empty() ? "/dev/null" : command.outputFile;

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outputPipe >= 0) {
    posix_spawn_file_actions_adddup2(&files, outputPipe, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in order, so descriptor 1 is already the opened file when it is duplicated
    // onto descriptor 2.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  }
  pid_t pid = 0;
  // posix_spawnp reports failure through its return value, so pid is reset to 0, which every
  // caller treats as "not started".
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

}  // namespace

ChildProgram::~ChildProgram() { Kill(); }

bool ChildProgram::Start(const ProgramCommand& command) {
  // Ends any earlier child so its pid is never lost unreaped.
  Kill();
  pid_ = Spawn(command, -1);
  ended_ = false;
  exitCode_ = -1;
  ending_ = "running";
  return pid_ > 0;
}

bool ChildProgram::Reap(bool block) {
  if (pid_ <= 0) return false;
  if (ended_) return true;
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  // Under WNOHANG a result of 0 means the child still runs; that, like an error, leaves the cached
  // state untouched.
  if (reaped != pid_) return false;
  ended_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ending_ = WIFEXITED(status) ? "exit status " + std::to_string(exitCode_)
                              : "signal " + std::to_string(WTERMSIG(status));
  return true;
}

bool ChildProgram::Ended() { return Reap(false); }

void ChildProgram::Wait() { Reap(true); }

void ChildProgram::Signal(int signal) {
  // A pid of 1 or less would reach other processes; an ended child's pid
  // may belong to another process by now.
  if (pid_ > 1 && !Ended()) kill(pid_, signal);
}

void ChildProgram::Kill() {
  if (pid_ <= 1 || Ended()) return;
  kill(pid_, SIGKILL);
  // Waiting reaps the killed child, so no zombie remains and ended_ becomes true.
  Wait();
}

int RunProgram(const ProgramCommand& command) {
  ChildProgram program;
  if (!program.Start(command)) return -1;
  program.Wait();
  return program.ExitCode();
}

int RunProgramForOutput(const std::vector<std::string>& arguments, std::string& output) {
  output.clear();
  int ends[2];
  // O_CLOEXEC keeps the read end out of the child; the write end reaches it only through the dup2
  // onto standard output.
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = Spawn(ProgramCommand{arguments, {}, {}}, ends[1]);
  // The parent must drop its write end, or read would never see end of file while this process
  // still held it open.
  close(ends[1]);
  if (pid <= 0) {
    close(ends[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(ends[0], buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  close(ends[0]);
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  return reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
