#include "platform/ProcessLauncher.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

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
// working folder when relative), a bare name from the folders of PATH.
bool ResolveProgram(const std::string& program, const std::string& workingFolder, std::string& resolved,
                    LaunchFailure& failure) {
  failure = LaunchFailure::NotFound;
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) {
    resolved = program;
    if (program[0] != '/' && !workingFolder.empty()) resolved = workingFolder + "/" + program;
    return IsExecutableFile(resolved, failure);
  }
  const char* path = std::getenv("PATH");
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

// The toolkit converts folder and environment texts with the locale's
// conversion in the child; a text that does not survive it would arrive
// altered or empty, so it is refused instead.
bool SameBytes(const wxCharBuffer& bytes, const std::string& expected) {
  if (bytes.data() == nullptr) return expected.empty();
  return expected == bytes.data();
}

bool IsUsableVariableName(const wxString& name) {
  return !name.empty() && name.Find('=') == wxNOT_FOUND && SameBytes(name.mb_str(), Utf8(name));
}

// The toolkit replaces the child's whole environment when given any
// variable, so ours is passed on in full with the command's on top.
bool PrepareEnvironment(const ProcessCommand& command, const std::string& workingFolder,
                        wxExecuteEnv& environment) {
  environment.cwd = command.workingFolder;
  if (!SameBytes(command.workingFolder.fn_str(), workingFolder)) return false;
  if (command.environment.empty()) return true;
  wxGetEnvMap(&environment.env);
  for (const auto& [name, value] : command.environment) environment.env[name] = value;
  for (const auto& [name, value] : environment.env) {
    if (!IsUsableVariableName(name)) return false;
    const bool overridden = std::any_of(command.environment.begin(), command.environment.end(),
                                        [&wanted = name](const auto& entry) { return entry.first == wanted; });
    const char* inherited = std::getenv(Utf8(name).c_str());
    const std::string expected = overridden ? Utf8(value) : std::string(inherited != nullptr ? inherited : "");
    if (!SameBytes(value.mb_str(), expected)) return false;
  }
  return true;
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

class ProcessLauncher::EndRelay : public wxEvtHandler {
 public:
  explicit EndRelay(ProcessLauncher& launcher) : launcher_(launcher) {
    Bind(EVT_PROCESS_ENDED, &EndRelay::OnEnded, this);
  }

  // Called by the toolkit, possibly inside the execute call itself: only
  // notes the end and queues it for the event loop.
  void Report(long pid, unsigned long serial, int exitCode) {
    launcher_.NoteEnded(pid, serial);
    auto* event = new wxThreadEvent(EVT_PROCESS_ENDED);
    event->SetInt(exitCode);
    event->SetExtraLong(pid);
    event->SetPayload(serial);
    wxQueueEvent(this, event);
  }

 private:
  void OnEnded(wxThreadEvent& event) {
    launcher_.OnEnd(event.GetExtraLong(), event.GetPayload<unsigned long>(), event.GetInt());
  }

  ProcessLauncher& launcher_;
};

namespace {

// Lives from the launch to the end of its process, whether or not anyone
// still listens.
class LaunchedProcess : public wxProcess {
 public:
  LaunchedProcess(ProcessLauncher::EndRelay* relay, unsigned long serial) : relay_(relay), serial_(serial) {}

  void OnTerminate(int pid, int status) override {
    if (relay_) relay_->Report(pid, serial_, status);
    delete this;
  }

 private:
  wxWeakRef<ProcessLauncher::EndRelay> relay_;
  unsigned long serial_;
};

}  // namespace

ProcessLauncher::ProcessLauncher() : relay_(std::make_unique<EndRelay>(*this)) {}

ProcessLauncher::~ProcessLauncher() = default;

LaunchResult ProcessLauncher::Launch(const ProcessCommand& command, wxEvtHandler* owner, int eventId) {
  LaunchResult result;
  const wxString programText = command.arguments.empty() ? wxString() : command.arguments.front();
  const std::string workingFolder = Utf8(command.workingFolder);
  std::string program;
  if (!ResolveProgram(Utf8(programText), workingFolder, program, result.failure)) {
    wxLogError("ProcessLauncher::Launch: cannot start \"%s\": %s", programText, FailureText(result.failure));
    return result;
  }

  wxExecuteEnv environment;
  const bool textsPass = PrepareEnvironment(command, workingFolder, environment);
  if (!textsPass) {
    result.failure = LaunchFailure::BadText;
    wxLogError("ProcessLauncher::Launch: cannot start \"%s\": %s", programText, FailureText(result.failure));
    return result;
  }

  std::vector<std::string> arguments;
  arguments.push_back(program);
  for (size_t i = 1; i < command.arguments.size(); ++i) arguments.push_back(Utf8(command.arguments[i]));
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  const unsigned long serial = nextSerial_++;
  auto* process = new LaunchedProcess(relay_.get(), serial);
  const long pid = wxExecute(argv.data(), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, process, &environment);
  if (pid <= 0) {
    // Without a child the toolkit never reports an end, so the object is ours.
    delete process;
    result.failure = LaunchFailure::StartFailed;
    wxLogError("ProcessLauncher::Launch: cannot start \"%s\": %s", programText, FailureText(result.failure));
    return result;
  }

  Running& running = running_[serial];
  running.pid = pid;
  running.owner = owner;
  running.eventId = eventId;
  running.ended = endedDuringLaunch_.erase(serial) > 0;
  result.pid = pid;
  return result;
}

void ProcessLauncher::NoteEnded(long pid, unsigned long serial) {
  auto found = running_.find(serial);
  if (found != running_.end() && found->second.pid == pid)
    found->second.ended = true;
  else
    endedDuringLaunch_.insert(serial);
}

ProcessLauncher::Running* ProcessLauncher::FindRunning(long pid) {
  for (auto entry = running_.rbegin(); entry != running_.rend(); ++entry)
    if (entry->second.pid == pid) return &entry->second;
  return nullptr;
}

void ProcessLauncher::OnEnd(long pid, unsigned long serial, int exitCode) {
  auto found = running_.find(serial);
  if (found == running_.end() || found->second.pid != pid) return;
  wxWeakRef<wxEvtHandler> owner = found->second.owner;
  const int eventId = found->second.eventId;
  // The pid stays ours while the owner handles its end, so the owner may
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
