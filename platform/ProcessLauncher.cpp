#include "platform/ProcessLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/process.h>

#include "platform/ChildWatcher.h"

namespace platform {

namespace {

wxDEFINE_EVENT(EVT_PROCESS_ENDED, wxThreadEvent);

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

bool IsExecutableFile(const std::string& path, LaunchFailure& failure) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    failure = errno == EACCES ? LaunchFailure::NotExecutable : LaunchFailure::NotFound;
    return false;
  }
  if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    failure = LaunchFailure::NotExecutable;
    return false;
  }
  return true;
}

// The file the child would execute: a name with "/" as it stands (from the
// working folder when relative), a bare name from the folders of `path`
// (null: the default folders).
bool ResolveProgram(const std::string& program, const std::string& workingFolder, const char* path,
                    std::string& resolved, LaunchFailure& failure) {
  failure = LaunchFailure::NotFound;
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) {
    resolved = program;
    if (program[0] != '/' && !workingFolder.empty()) resolved = workingFolder + "/" + program;
    return IsExecutableFile(resolved, failure);
  }
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  bool sawNotExecutable = false;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    // An empty entry would mean the current folder; scripts are never
    // looked up there by accident.
    if (folder.empty() || folder[0] != '/') continue;
    LaunchFailure candidateFailure = LaunchFailure::NotFound;
    if (IsExecutableFile(folder + "/" + program, candidateFailure)) {
      resolved = folder + "/" + program;
      return true;
    }
    if (candidateFailure == LaunchFailure::NotExecutable) sawNotExecutable = true;
  }
  failure = sawNotExecutable ? LaunchFailure::NotExecutable : LaunchFailure::NotFound;
  return false;
}

// Every text reaches the child as UTF-8, whatever the locale. A text that
// has no such form, or holds a NUL that would cut it short, is refused
// rather than passed on changed.
bool ToChildText(const wxString& text, std::string& bytes) {
  bytes = Utf8(text);
  return (bytes.empty() == text.empty()) && bytes.find('\0') == std::string::npos;
}

// The child's environment: ours with the command's variables on top, as
// the variables of the command (`overrides`) and the entries the child gets
// (`entries`, ending in a null; empty when ours passes unchanged). Our own
// entries are pointed at, not copied: a launch sits between a script's end
// and the next script's start.
struct ChildEnvironment {
  std::vector<std::string> overrides;
  std::vector<char*> entries;
};

bool PrepareEnvironment(const ProcessCommand& command, ChildEnvironment& environment) {
  environment.overrides.clear();
  environment.entries.clear();
  if (command.environment.empty()) return true;
  std::vector<std::string>& overrides = environment.overrides;
  for (const auto& variable : command.environment) {
    std::string name;
    std::string value;
    if (!ToChildText(variable.first, name) || name.empty() || name.find('=') != std::string::npos ||
        !ToChildText(variable.second, value))
      return false;
    // A later entry for the same name wins, as it would in a map.
    const std::string prefix = name + "=";
    overrides.erase(std::remove_if(overrides.begin(), overrides.end(),
                                   [&prefix](const std::string& entry) { return entry.rfind(prefix, 0) == 0; }),
                    overrides.end());
    overrides.push_back(prefix + value);
  }
  size_t count = 0;
  while (environ != nullptr && environ[count] != nullptr) ++count;
  environment.entries.reserve(count + overrides.size() + 1);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    // The name with its "=".
    const size_t length = static_cast<size_t>(equals - *entry) + 1;
    const bool overridden = std::any_of(overrides.begin(), overrides.end(), [&](const std::string& o) {
      return o.size() >= length && std::memcmp(o.data(), *entry, length) == 0;
    });
    if (!overridden) environment.entries.push_back(*entry);
  }
  for (std::string& entry : overrides) environment.entries.push_back(entry.data());
  environment.entries.push_back(nullptr);
  return true;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program straight from this process: the child shares our
// memory until it executes, so no page of a large program is copied. It
// leads a session and process group of its own, starts with no signal
// blocked and the given signals at their default, and inherits only the
// standard descriptors. A file without a "#!" line runs under /bin/sh, as
// execvp would run it. 0 or an errno.
int Spawn(std::vector<std::string>& arguments, const std::string& workingFolder, ChildEnvironment& environment,
          const sigset_t& signalsToDefault, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &signalsToDefault);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<char*> argv = PointersTo(arguments);
  char** envpData = environment.entries.empty() ? environ : environment.entries.data();
  int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envpData);
  if (error == ENOEXEC) {
    std::vector<std::string> shell{"/bin/sh"};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    std::vector<char*> shellArgv = PointersTo(shell);
    error = posix_spawn(&pid, shellArgv[0], &actions, &attributes, shellArgv.data(), envpData);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

const char* FailureText(LaunchFailure failure) {
  switch (failure) {
    case LaunchFailure::NotFound:
      return "program not found";
    case LaunchFailure::NotExecutable:
      return "program is not an executable file";
    case LaunchFailure::BadText:
      return "text cannot be passed on unchanged";
    case LaunchFailure::StartFailed:
      return "the system could not start it";
    case LaunchFailure::None:
      break;
  }
  return "";
}

}  // namespace

class ProcessLauncher::EndRelay : public wxEvtHandler, public IChildEndListener {
 public:
  explicit EndRelay(ProcessLauncher& launcher) : launcher_(launcher) {
    Bind(EVT_PROCESS_ENDED, &EndRelay::OnEnded, this);
  }

  // From the event loop's wait, or on the watcher's own thread where no loop
  // could wait: only queues the end for the event loop.
  void OnChildEnded(pid_t pid, unsigned long serial) override {
    auto* event = new wxThreadEvent(EVT_PROCESS_ENDED);
    event->SetExtraLong(pid);
    event->SetPayload(serial);
    wxQueueEvent(this, event);
  }

 private:
  // The queued end is handed out as soon as the event loop takes it, after
  // the wait that noticed it has returned: a script's end leads straight to
  // the next script's start, so no further turn of the loop stands between.
  void OnEnded(wxThreadEvent& event) { launcher_.OnEnd(event.GetExtraLong(), event.GetPayload<unsigned long>()); }

  ProcessLauncher& launcher_;
};

ProcessLauncher::ProcessLauncher() : relay_(std::make_unique<EndRelay>(*this)) {
  sigfillset(&signalsToDefault_);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action {};
    if (sigismember(&signalsToDefault_, signal) == 1 && sigaction(signal, nullptr, &action) == 0 &&
        action.sa_handler == SIG_IGN)
      sigdelset(&signalsToDefault_, signal);
  }
}

ProcessLauncher::~ProcessLauncher() {
  // Programs still running are reaped by the watcher when they end; those
  // whose end waits in our queue, here.
  std::vector<pid_t> unreaped;
  for (const auto& entry : running_) unreaped.push_back(static_cast<pid_t>(entry.second.pid));
  ChildWatcher::Get().Forget(relay_.get(), unreaped);
}

LaunchResult ProcessLauncher::Launch(const ProcessCommand& command, wxEvtHandler* owner, int eventId) {
  LaunchResult result;
  const wxString programText = command.arguments.empty() ? wxString() : command.arguments.front();
  std::string workingFolder;
  std::string program;
  ChildEnvironment environment;
  if (!ToChildText(command.workingFolder, workingFolder) || !PrepareEnvironment(command, environment)) {
    result.failure = LaunchFailure::BadText;
    wxLogError("ProcessLauncher::Launch: cannot start \"%s\": %s", programText, FailureText(result.failure));
    return result;
  }
  // A bare name is looked up on the PATH the child gets, as a shell would.
  const char* path = std::getenv("PATH");
  for (const std::string& entry : environment.overrides)
    if (entry.rfind("PATH=", 0) == 0) path = entry.c_str() + 5;
  if (!ResolveProgram(Utf8(programText), workingFolder, path, program, result.failure)) {
    wxLogError("ProcessLauncher::Launch: cannot start \"%s\": %s", programText, FailureText(result.failure));
    return result;
  }

  std::vector<std::string> arguments;
  arguments.reserve(command.arguments.size());
  arguments.push_back(program);
  for (size_t i = 1; i < command.arguments.size(); ++i) arguments.push_back(Utf8(command.arguments[i]));

  pid_t pid = 0;
  const int error = Spawn(arguments, workingFolder, environment, signalsToDefault_, pid);
  if (error != 0 || pid <= 0) {
    result.failure = LaunchFailure::StartFailed;
    wxLogError("ProcessLauncher::Launch: cannot start \"%s\": %s (%s)", programText, FailureText(result.failure),
               std::strerror(error));
    return result;
  }

  const unsigned long serial = nextSerial_++;
  Running& running = running_[serial];
  running.pid = pid;
  running.owner = owner;
  running.eventId = eventId;
  // Its end is queued by the watcher, so it reaches the owner from the event
  // loop, never before this call returns.
  ChildWatcher::Get().Watch(pid, relay_.get(), serial);
  result.pid = pid;
  return result;
}

ProcessLauncher::Running* ProcessLauncher::FindRunning(long pid) {
  for (auto entry = running_.rbegin(); entry != running_.rend(); ++entry)
    if (entry->second.pid == pid) return &entry->second;
  return nullptr;
}

int ProcessLauncher::Reap(long pid) {
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(static_cast<pid_t>(pid), &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != static_cast<pid_t>(pid)) {
    wxLogWarning("ProcessLauncher::Reap: cannot read the exit status of process %ld: %s", pid, std::strerror(errno));
    return -1;
  }
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  // The exit status is a byte that callers read as signed (255 is -1).
  return static_cast<signed char>(WEXITSTATUS(status));
}

void ProcessLauncher::OnEnd(long pid, unsigned long serial) {
  auto found = running_.find(serial);
  if (found == running_.end() || found->second.pid != pid) return;
  const int exitCode = Reap(pid);
  found->second.ended = true;
  wxWeakRef<wxEvtHandler> owner = found->second.owner;
  const int eventId = found->second.eventId;
  // The group id stays ours while the owner handles the end, so the owner may
  // still kill what the program left running in its group.
  if (owner) {
    wxProcessEvent event(eventId, static_cast<int>(pid), exitCode);
    owner->SafelyProcessEvent(event);
  }
  running_.erase(serial);
}

void ProcessLauncher::Detach(long pid) {
  if (Running* running = FindRunning(pid)) running->owner = nullptr;
}

bool ProcessLauncher::IsForbiddenPid(long pid) {
  return pid <= 1 || pid == static_cast<long>(getpid()) || pid == static_cast<long>(getpgrp());
}

bool ProcessLauncher::Exists(long pid) {
  if (IsForbiddenPid(pid)) return false;
  const Running* running = FindRunning(pid);
  if (running == nullptr || running->ended) return false;
  // An ended program stays unreaped until its end is handled: it no longer
  // runs, though its pid still answers.
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
    return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool ProcessLauncher::Kill(long pid) {
  const Running* running = IsForbiddenPid(pid) ? nullptr : FindRunning(pid);
  if (running == nullptr) {
    wxLogWarning("ProcessLauncher::Kill: refusing to signal process %ld: not a process started here", pid);
    return false;
  }
  // A group outlives its leader while anything it started still runs, and
  // its id is not reused meanwhile, so the group is tried even after the
  // leader has ended.
  if (kill(-static_cast<pid_t>(pid), SIGKILL) == 0) return true;
  if (errno == ESRCH) {
    // Right after the launch the child may not have made its group yet; it
    // has started nothing then, so the process alone is enough. Once its end
    // was seen the pid may belong to someone else and is left alone.
    if (running->ended) return true;
    if (kill(static_cast<pid_t>(pid), SIGKILL) == 0 || errno == ESRCH) {
      // It may have made its group in between.
      kill(-static_cast<pid_t>(pid), SIGKILL);
      return true;
    }
  }
  wxLogError("ProcessLauncher::Kill: cannot kill process group %ld: %s", pid, std::strerror(errno));
  return false;
}

}  // namespace platform
