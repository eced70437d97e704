/*
 * Runs one program under test as a child and ends it the way a test needs: a bounded wait, a kill,
 * or answering its windows through xdotool until it ends. Reap alone notices the end and copies
 * the child's ending into ending_ once; the paths that end the program themselves set their own
 * label. Static helpers build command lines and find a benchmark folder's processes by their
 * environment.
 */
#include "tests/kill/ProgramProcess.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/ProcessProbe.h"

namespace testing_support {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The lines a command prints.
std::vector<std::string> CommandLines(const std::vector<std::string>& command) {
  std::string output;
  RunProgramForOutput(command, output);
  std::vector<std::string> lines;
  std::istringstream text(output);
  std::string line;
  while (std::getline(text, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> VisibleWindows(pid_t pid) {
  return CommandLines({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
}

std::string WindowName(const std::string& window) {
  const std::vector<std::string> lines = CommandLines({"xdotool", "getwindowname", window});
  return lines.empty() ? std::string() : lines.front();
}

// The leading space matters: "Vantora 2012 Error" matches, but a title that is just "Error" does
// not.
bool IsMessageBox(const std::string& name) {
  return name.find(" Error") != std::string::npos || name.find(" Warning") != std::string::npos;
}

// The window a local run shows while it goes. Before the run's first
// checkpoint there is no state file yet, so this window alone tells a run
// in progress from the main window waiting for a person.
bool IsRunsWindow(const std::string& name) { return name == "Vantora 2012 HUD"; }

}  // namespace

ProgramProcess::ProgramProcess(const Arguments& arguments, const std::string& outputFile) {
  process_.Start({arguments, {}, outputFile});
}

ProgramProcess::~ProgramProcess() { Kill(); }

bool ProgramProcess::Reap(bool wait) {
  if (process_.Pid() <= 0) return true;
  if (wait) process_.Wait();
  if (!process_.Ended()) return false;
  // Only the first reap after the end fills ending_, so a label set earlier, such as Kill's
  // "killed", stays.
  if (ending_ == "running") ending_ = process_.Ending();
  return true;
}

int ProgramProcess::WaitForExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Reap(false) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
  // One more check after the deadline catches an end during the last sleep; otherwise the child is
  // killed, so -1 also stands for the timeout.
  if (!Reap(false)) {
    Kill();
    return -1;
  }
  return process_.ExitCode();
}

std::vector<std::string> ProgramProcess::ShownWindowTitles() const {
  std::vector<std::string> titles;
  if (process_.Pid() <= 0) return titles;
  for (const std::string& id : VisibleWindows(process_.Pid())) titles.push_back(WindowName(id));
  return titles;
}

void ProgramProcess::Kill() {
  if (Reap(false)) return;
  process_.Kill();
  ending_ = "killed";
}

bool ProgramProcess::EndByConfirmingOrClosing(std::chrono::milliseconds limit, const std::string& benchmarkDir) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::set<std::string> confirmed;
  // time_point::max() means the program is not idle; the first idle scan replaces it with that
  // scan's time.
  auto idleSince = std::chrono::steady_clock::time_point::max();
  while (!Reap(false) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval * 4);
    bool messageBox = false;
    bool window = false;
    bool runsWindow = false;
    for (const std::string& id : VisibleWindows(process_.Pid())) {
      window = true;
      const std::string name = WindowName(id);
      if (IsRunsWindow(name)) runsWindow = true;
      if (!IsMessageBox(name)) continue;
      messageBox = true;
      // insert fails for an id already pressed, so each box gets Return once; after half the limit
      // (2.5 of 5 minutes) the set is cleared on each scan that sees a box.
      if (!confirmed.insert(id).second) continue;
      RunProgram({{"xdotool", "windowfocus", "--sync", id, "key", "Return"}, {}, {}});
      ++confirmations_;
    }
    // Confirmed boxes that stay up get pressed again a little later.
    if (messageBox && confirmed.size() > 0 && std::chrono::steady_clock::now() > deadline - limit / 2)
      confirmed.clear();
    // The state file's presence or the run's window means a run is under way, so its windows never
    // count as idle.
    const bool runInProgress = runsWindow || std::filesystem::exists(benchmarkDir + "/bin/ctrstate.xml");
    if (window && !messageBox && !runInProgress) {
      const auto now = std::chrono::steady_clock::now();
      if (idleSince == std::chrono::steady_clock::time_point::max()) idleSince = now;
      // Long enough that a loaded machine between a confirmed box and the
      // program's own end is not taken for a person's idle main window.
      if (now - idleSince > std::chrono::seconds(10)) {
        // SIGTERM, then a blocking reap; the idle label replaces whatever Reap recorded.
        process_.Signal(SIGTERM);
        Reap(true);
        ending_ = "ended from its idle main window";
        return true;
      }
    } else {
      // A box, no window at all, or a run under way restarts the count, so the 10 seconds must be
      // idle without a break.
      idleSince = std::chrono::steady_clock::time_point::max();
    }
  }
  if (Reap(false)) {
    // Ended by itself within the limit: the count of boxes pressed is appended, for example ", 2
    // message box(es) confirmed".
    ending_ += ", " + std::to_string(confirmations_) + " message box(es) confirmed";
    return true;
  }
  Kill();
  return false;
}

ProgramProcess::Arguments ProgramProcess::WithPreloadedLibrary(const std::string& library,
                                                               const std::vector<std::string>& settings,
                                                               const Arguments& arguments) {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  // An inherited "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0"; when the
  // variable is unset or empty, the added option stands alone.
  std::string options = inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":" : std::string();
  options += "verify_asan_link_order=0";
  Arguments command = {"env", "LD_PRELOAD=" + library, "ASAN_OPTIONS=" + options};
  command.insert(command.end(), settings.begin(), settings.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::string ProgramProcess::LogOnEntryFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config == nullptr ? std::string() : std::string(config) + "/autostart/StartVantora.desktop";
}

ProgramProcess::Arguments ProgramProcess::ParseExecLine(const std::string& desktopEntry) {
  std::istringstream lines(desktopEntry);
  std::string line;
  std::string exec;
  while (std::getline(lines, line))
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  Arguments arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  // Blanks split arguments outside quotes; inside quotes a backslash takes the next character
  // literally; "%%" gives "%" anywhere, and other % codes stay as written. Exec="/opt/a b/V" -x
  // 50%% gives "/opt/a b/V", "-x" and "50%".
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
        current += exec[++i];
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else if (c == '"') {
      quoted = true;
      // Setting inArgument here keeps an empty pair of quotes as an empty argument.
      inArgument = true;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      current += exec[++i];
      inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // The last argument has no blank after it; an unclosed quote still yields its text.
  if (inArgument) arguments.push_back(current);
  return arguments;
}

std::vector<pid_t> ProgramProcess::ProcessesWithBenchmarkDir(const std::string& benchmarkDir) {
  std::vector<pid_t> found;
  const std::string wanted = "BENCHMARK_DIR=" + benchmarkDir;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Non-numeric entries such as "self" leave end short of the terminator and are skipped, as are
    // pid 1, this process and dead pids.
    if (*end != '\0' || pid <= 1 || pid == getpid() || !IsAlive(pid)) continue;
    const std::string text = testing_support::ReadProcEntry(pid, "environ");
    std::istringstream variables(text);
    std::string variable;
    // environ holds NUL-separated NAME=VALUE entries; an exact match keeps a folder /b from
    // matching /b2.
    while (std::getline(variables, variable, '\0')) {
      if (variable == wanted) {
        found.push_back(static_cast<pid_t>(pid));
        break;
      }
    }
  }
  closedir(proc);
  return found;
}

void ProgramProcess::KillProcessesWithBenchmarkDir(const std::string& benchmarkDir) {
  for (pid_t pid : ProcessesWithBenchmarkDir(benchmarkDir))
    if (pid > 1 && pid != getpid()) kill(pid, SIGKILL);
}

}  // namespace testing_support
