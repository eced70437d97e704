#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"

namespace testing_support {

// One run of a real program started by a test: its own process, output to a
// file, killed with SIGKILL if it still runs when this goes away. Its
// windows are answered through the X server (xdotool), as a person would.
class ProgramProcess {
 public:
  using Arguments = std::vector<std::string>;

  // Starts `arguments` (the first is looked up on PATH when it holds no
  // "/") with standard output and error going to `outputFile`.
  ProgramProcess(const Arguments& arguments, const std::string& outputFile);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool Started() const { return process_.Pid() > 0; }
  pid_t Pid() const { return process_.Pid(); }
  // Once it ended: its exit status, or -1 when a signal ended it.
  int ExitCode() const { return process_.ExitCode(); }
  // How the program ended, for the test's output.
  const std::string& GetEnding() const { return ending_; }
  // The exit status once it ended by itself within `limit`, else -1 (it is
  // then killed).
  int WaitForExit(std::chrono::milliseconds limit);
  // SIGKILL to the program alone, then reaped.
  void Kill();
  // Sends `signal` to the program while it runs.
  void Signal(int signal) { process_.Signal(signal); }
  // The titles of the program's windows that are shown on its display.
  std::vector<std::string> ShownWindowTitles() const;
  // Waits for the end: a message box is confirmed with Return; a window
  // that stays up while no run is in progress below `benchmarkDir` (no
  // state file there and no run's window shown: the main window, waiting
  // for a person) ends the program with SIGTERM. False
  // when it still runs after `limit` (it is then killed).
  bool EndByConfirmingOrClosing(std::chrono::milliseconds limit, const std::string& benchmarkDir);

  // The program's log-on entry in the test's XDG_CONFIG_HOME; empty when
  // that is unset.
  static std::string LogOnEntryFile();
  // The command of a desktop entry's Exec line, unquoted and unescaped as
  // the desktop-entry rules say; empty when the text has no Exec line.
  static Arguments ParseExecLine(const std::string& desktopEntry);
  // `arguments` started through env with `library` preloaded and
  // `settings` (NAME=VALUE) added to the environment. The sanitizers'
  // options the test runs with are kept: only the check of the library
  // order, which a preloaded library fails, is turned off.
  static Arguments WithPreloadedLibrary(const std::string& library, const std::vector<std::string>& settings,
                                        const Arguments& arguments);
  // Every live process but this one whose environment sets BENCHMARK_DIR to
  // `benchmarkDir`: what a run in that folder started.
  static std::vector<pid_t> ProcessesWithBenchmarkDir(const std::string& benchmarkDir);
  static void KillProcessesWithBenchmarkDir(const std::string& benchmarkDir);

 private:
  // Whether it ended (or never started), waiting for the end when `wait`.
  bool Reap(bool wait);

  ChildProgram process_;
  std::string ending_ = "running";
  int confirmations_ = 0;
};

}  // namespace testing_support
