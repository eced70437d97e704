#include "tests/support/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace testing_support {

namespace {

const char kDaemon[] = "/usr/bin/dbus-daemon";

// Reads one line from `fd`, waiting at most `timeoutMs` for each piece: the
// only guard against a helper that never answers.
bool ReadLineFrom(int fd, std::string& line, int timeoutMs = 120000) {
  line.clear();
  for (;;) {
    pollfd wait = {fd, POLLIN, 0};
    // Zero from poll is the timeout and a negative value an error; either fails the read, leaving
    // whatever part of the line had come.
    if (::poll(&wait, 1, timeoutMs) <= 0) return false;
    char c = 0;
    if (::read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line += c;
  }
}

// Starts `argv` with its standard input and output on pipes of ours, and its
// standard error in `errorLog` when one is named.
pid_t Spawn(const std::vector<std::string>& argv, int& toChild, int& fromChild, const std::string& errorLog = "") {
  int in[2];
  int out[2];
  // A returned pid of 0 marks failure; when a pipe cannot be made, toChild and fromChild keep
  // their old values.
  if (::pipe2(in, O_CLOEXEC) != 0) return 0;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return 0;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies, so the child keeps only these two ends, while the
  // O_CLOEXEC originals close at exec.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!errorLog.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // args[0] is taken as a path with no PATH search, and the child inherits this process's
  // environment.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The child's ends were closed above, so a read on fromChild sees end of file once the child
  // exits.
  toChild = in[1];
  fromChild = out[0];
  return pid;
}

void End(pid_t pid) {
  // A pid of 0 or below would make kill reach a whole process group or every process, so only a
  // real child is signalled and reaped.
  if (pid <= 1 || pid == ::getpid()) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

PrivateBus::PrivateBus() {
  char pattern[] = "/tmp/vantora-bus-XXXXXX";
  // mkdtemp replaces the XXXXXX in place; when it fails, folder_ stays empty and no daemon is
  // started.
  if (::mkdtemp(pattern) == nullptr) return;
  folder_ = pattern;
  const std::string config = folder_ + "/bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path="
                        << folder_
                        << "/bus</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";
  int toDaemon = -1;
  int fromDaemon = -1;
  // --nofork keeps the daemon a direct child that End can wait for, and --print-address writes its
  // address to the stdout pipe.
  daemon_ = Spawn({kDaemon, "--config-file=" + config, "--nofork", "--nopidfile", "--print-address"}, toDaemon,
                  fromDaemon, folder_ + "/daemon.log");
  if (daemon_ <= 0) return;
  std::string address;
  // address_ is set only if a whole line arrived before the timeout; nothing else is read, so both
  // pipes close right after.
  if (ReadLineFrom(fromDaemon, address)) address_ = address;
  ::close(toDaemon);
  ::close(fromDaemon);
}

PrivateBus::~PrivateBus() {
  End(daemon_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

LoginManagerStandIn::LoginManagerStandIn(const std::string& busAddress, bool ownName) {
  pid_ = Spawn({LOGIN_MANAGER_STAND_IN, busAddress, ownName ? "own" : "pretend"}, toService_, fromService_);
  std::string line;
  // ready_ holds only when the helper started and its first line was exactly "ready".
  ready_ = pid_ > 0 && ReadLine(line) && line == "ready";
}

LoginManagerStandIn::~LoginManagerStandIn() {
  if (toService_ >= 0) ::close(toService_);
  if (fromService_ >= 0) ::close(fromService_);
  End(pid_);
}

bool LoginManagerStandIn::ReadLine(std::string& line, int timeoutMs) {
  return ReadLineFrom(fromService_, line, timeoutMs);
}

bool LoginManagerStandIn::Announce(bool suspending) {
  const std::string command = suspending ? "suspend\n" : "resume\n";
  if (::write(toService_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return false;
  // Lines before "sent", such as inhibit and released notes, are kept for Said; a timeout or
  // closed pipe ends with false.
  for (std::string line; ReadLine(line);) {
    if (line == "sent") return true;
    said_.push_back(line);
  }
  return false;
}

int LoginManagerStandIn::Said(const std::string& line) {
  // A line is written whole at once: one that has begun has its end queued.
  for (std::string next; ReadLine(next, 0);) said_.push_back(next);
  // Counts exact matches over every line kept so far; lines are not removed here, so earlier ones
  // count on each call.
  int count = 0;
  for (const std::string& said : said_)
    if (said == line) ++count;
  return count;
}

}  // namespace testing_support
