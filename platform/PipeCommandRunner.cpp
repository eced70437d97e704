/*
 * Runs one program given by absolute path, with stdin and stderr on /dev/null and stdout on a
 * pipe, and keeps up to kMaxOutput bytes of that output. The child gets our environment with
 * LANGUAGE dropped and LC_ALL=C forced. The pointer arrays point into vectors of strings that must
 * outlive the spawn. Run returns true once the program has started and been waited for, whatever
 * its exit status.
 */
#include "platform/PipeCommandRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include <wx/log.h>

extern char** environ;

namespace platform {

namespace {

// Our environment with the C locale forced, so that the command's messages
// read the same on every machine.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Drops any existing LC_ALL or LANGUAGE so that the appended LC_ALL=C is the only locale
    // setting that applies.
    if (std::strncmp(*entry, "LC_ALL=", 7) == 0 || std::strncmp(*entry, "LANGUAGE=", 9) == 0) continue;
    variables.emplace_back(*entry);
  }
  variables.emplace_back("LC_ALL=C");
  return variables;
}

// The pointers stay valid only while `texts` lives unchanged; the final null ends the array, as
// posix_spawn expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool PipeCommandRunner::Run(const std::vector<wxString>& arguments, std::string& output) {
  output.clear();
  // Only absolute paths are accepted, because posix_spawn does no PATH lookup.
  if (arguments.empty() || !arguments[0].StartsWith("/")) {
    wxLogError("%s: not a program by absolute path: %s", "PipeCommandRunner::Run",
               arguments.empty() ? wxString() : arguments[0]);
    return false;
  }
  std::vector<std::string> argv;
  for (const wxString& argument : arguments) argv.emplace_back(argument.utf8_str());
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> environmentPointers = Pointers(environment);

  int pipeEnds[2];
  // O_CLOEXEC keeps both ends out of the child, except the write end that dup2 places on its
  // stdout.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    wxLogError("%s: unable to create a pipe: %s", "PipeCommandRunner::Run", std::strerror(errno));
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawnError =
      posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must be closed, or read never sees end of file after the child
  // exits.
  close(pipeEnds[1]);
  if (spawnError != 0) {
    close(pipeEnds[0]);
    wxLogError("%s: unable to start %s: %s", "PipeCommandRunner::Run", arguments[0], std::strerror(spawnError));
    return false;
  }

  char buffer[4096];
  for (;;) {
    const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    // Past the cap the pipe is still drained, so the child never blocks on a full pipe; with 10
    // bytes of room, a 4096-byte read keeps only 10.
    const size_t room = kMaxOutput - std::min(output.size(), kMaxOutput);
    output.append(buffer, std::min(static_cast<size_t>(count), room));
  }
  close(pipeEnds[0]);
  int status = 0;
  // Reaps the child so it does not remain a zombie; its exit status is not used.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace platform
