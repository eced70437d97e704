/*
 * Starts programs with posix_spawn and waits for them with waitpid. Both a failure to start and
 * death by a signal come back as -1. The error variant also captures standard error through a
 * pipe.
 */
#include "platform/linux/RunCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace platform {

namespace {

constexpr size_t kMaxErrors = 4096;

// Starts `argv` with `actions`; its pid, or 0 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
  // An empty vector means there is nothing to start; it comes back as 0, which the callers turn
  // into -1.
  if (argv.empty()) return 0;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  if (posix_spawn(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return 0;
  return pid;
}

int AwaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, nullptr);
  return pid == 0 ? -1 : AwaitExit(pid);
}

int RunCommandForErrors(const std::vector<std::string>& argv, std::string& errors) {
  errors.clear();
  int pipeEnds[2];
  // Both ends close on exec; the dup2 action gives the child a standard error that stays open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  const pid_t pid = Spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end, or read would never see end of file.
  close(pipeEnds[1]);
  if (pid == 0) {
    close(pipeEnds[0]);
    return -1;
  }
  char buffer[512];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Reading continues past the cap to drain the pipe, so a talkative child never blocks on a
    // full pipe before it exits.
    if (errors.size() < kMaxErrors) errors.append(buffer, std::min(static_cast<size_t>(got), kMaxErrors - errors.size()));
  }
  close(pipeEnds[0]);
  return AwaitExit(pid);
}

}  // namespace platform
