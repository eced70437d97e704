#include "platform/linux/LinuxMachineSleep.h"

#include <spawn.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LimitedFileRead.h"
#include "platform/MachineControl.h"
#include "platform/linux/RunCommand.h"

extern char** environ;

namespace platform {

namespace {

const char* const kSystemctl = "/usr/bin/systemctl";
const char* const kRtcwake = "/usr/sbin/rtcwake";
const char* const kSystemdInhibit = "/usr/bin/systemd-inhibit";
const char* const kTail = "/usr/bin/tail";

// The kernel lists "mem" among the sleep states it offers when the machine
// can suspend to RAM.
bool CanSuspendToRam() {
  std::string content;
  if (!ReadSystemFile("/sys/power/state", content)) return false;
  std::istringstream states(content);
  std::string state;
  while (states >> state)
    if (state == "mem") return true;
  return false;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool WaitForExpiry(int timer) {
  uint64_t expirations = 0;
  for (;;) {
    if (read(timer, &expirations, sizeof expirations) == static_cast<ssize_t>(sizeof expirations)) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

SuspendOutcome LinuxMachineSleep::Suspend(long wakeSeconds) {
  bool recorded = false;
  if (!MachineControl::ShouldAct("suspend " + std::to_string(wakeSeconds), recorded))
    return recorded ? SuspendOutcome::Woke : SuspendOutcome::SuspendFailed;
  if (!CanSuspendToRam()) return SuspendOutcome::NotSupported;
  FileDescriptor timer(timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC));
  if (timer.Get() < 0) return SuspendOutcome::TimerNotCreated;
  const bool withTimer = wakeSeconds > 0;
  if (withTimer) {
    itimerspec due{};
    due.it_value.tv_sec = wakeSeconds;
    if (timerfd_settime(timer.Get(), 0, &due, nullptr) != 0) return SuspendOutcome::TimerNotStarted;
    // Only sets the RTC alarm; the suspend itself goes through systemd so
    // that its sleep hooks run.
    if (RunCommand({kRtcwake, "-m", "no", "-s", std::to_string(wakeSeconds)}) != 0)
      return SuspendOutcome::WakeTimerNotSupported;
  }
  // Our own keep-awake inhibitor of an earlier wake-up must not refuse this
  // explicit request.
  if (RunCommand({kSystemctl, "suspend", "--check-inhibitors=no"}) != 0) return SuspendOutcome::SuspendFailed;
  if (withTimer && !WaitForExpiry(timer.Get())) return SuspendOutcome::WaitFailed;
  return SuspendOutcome::Woke;
}

bool LinuxMachineSleep::KeepAwake() {
  bool recorded = false;
  if (!MachineControl::ShouldAct("keepawake", recorded)) return recorded;
  if (inhibitor_ > 0) {
    int status = 0;
    if (waitpid(inhibitor_, &status, WNOHANG) == 0) return true;
    inhibitor_ = 0;
  }
  // The inhibitor is held for as long as the command it runs lives, and that
  // command ends with this process, even when this process is killed.
  const std::vector<std::string> argv = {kSystemdInhibit,
                                         "--what=idle",
                                         "--who=Vantora 2012",
                                         "--why=Keep the machine and display on after waking from sleep",
                                         "--mode=block",
                                         kTail,
                                         "--pid=" + std::to_string(getpid()),
                                         "-f",
                                         "/dev/null"};
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  inhibitor_ = pid;
  return true;
}

}  // namespace platform
