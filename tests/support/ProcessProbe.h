#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace testing_support {

// The text of /proc/<pid>/<entry>, as far as it could be read. A process
// may end, and be reaped, between the open and the reads: its entries then
// fail with ESRCH, which reads as the end of the text, never as an error.
inline std::string ReadProcEntry(long pid, const char* entry) {
  std::string text;
  const std::string path = "/proc/" + std::to_string(pid) + "/" + entry;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text;
}

// A figure of /proc/<pid>/status in bytes ("VmHWM", "VmRSS"); -1 when
// missing.
inline long long StatusBytes(long pid, const std::string& field) {
  const std::string text = ReadProcEntry(pid, "status");
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, field.size() + 1, field + ":") == 0)
      return std::stoll(text.substr(at + field.size() + 1, end - at - field.size() - 1)) * 1024;
    at = end + 1;
  }
  return -1;
}

// Whether a process is running: a zombie nobody has reaped yet is dead.
inline bool IsAlive(long pid) {
  if (pid <= 1) return false;
  const std::string text = ReadProcEntry(pid, "stat");
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

// Stops `child`, a child of this process, and waits until every thread of it
// has stopped. kill() only sends the signal: a system call under way (a
// rename, say) still ends before the child stops, so what the child leaves
// is looked at only once this returns true.
inline bool StopChild(pid_t child) {
  if (child <= 1 || child == getpid() || kill(child, SIGSTOP) != 0) return false;
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(child, &status, WUNTRACED)) < 0 && errno == EINTR) {
  }
  return waited == child && WIFSTOPPED(status);
}

}  // namespace testing_support
