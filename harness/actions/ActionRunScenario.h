#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include <wx/process.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "harness/ActionNormal.h"
#include "harness/Logger.h"
#include "harness/SteadyTimer.h"

class Scenario;
class ScriptItem;

namespace platform {
class IProcessLauncher;
class ISteadyClock;
}  // namespace platform

constexpr int TIMER_SCENARIO_TIMEOUT = 6001;
constexpr int TIMER_SCENARIO_PAUSE = 6002;

// Runs one section of a scenario: its workload scripts as outside programs,
// in order. A background or concurrent script is followed at once by the
// next; the others are waited for. After a script with an idle time the run
// pauses until that moment after the section's start, scaled by the idle
// multiplier. The first script that fails ends the run with its exit code,
// and the whole run is guarded by the scenario's time-out. When the last
// script has ended, the "scripts" section is scored from the records the
// scripts left in the logging library.
//
// Driven by process ends and timers on the main thread: Start only launches,
// and Done comes from those events or from Halt. Every program it started is
// killed with its whole process group when the run fails, times out or is
// halted; and however the run ends, whatever its scripts started that still
// runs, in their groups or in sessions of their own, is ended before it is
// scored or answered. Once Done has run, late timer and process events
// change nothing.
//
// Elapsed time, pauses and the time-out are measured on the steady clock of
// the platform layer; the toolkit's timers only wake the action up.
class ActionRunScenario : public ActionNormal {
 public:
  ActionRunScenario(wxEvtHandler* owner, int completionEventId, bool debug);
  ~ActionRunScenario() override;

  void ReadRequest(const MessageData& request) override;
  void WriteResponse(MessageData& response) override;
  // Only DoWork: the run ends through its events.
  void Start() override;
  void DoWork() override;
  void Halt() override;
  void Done() override;

  // Launches the next foreground script of the section, preceded by any run
  // of background or concurrent ones. The number launched, or -1 when one
  // could not be started (those launched before it keep running).
  int Launch(bool restart);
  void LaunchNextScript();
  void KillAll();
  void StartPause(long milliseconds);
  // "<field 3> (<field 4>) <field 5>" of the last ERROR record, or "".
  wxString GetLastErrorText() const;

  void OnProcessExit(wxProcessEvent& event);
  void OnTimeout(wxTimerEvent& event);
  void OnPauseDone(wxTimerEvent& event);

  // The factor BENCHMARK_TIMEOUT_MULT asks for: its value's leading decimal
  // number, read independently of the locale. Unset: 1.0. A value that is
  // not a positive finite number leaves the time-out unscaled (1.0) with a
  // warning; trailing text after the number is ignored with a warning.
  static double ReadTimeoutMultiplier(const wxString* value);
  // The time-out in milliseconds: seconds x 1000 x multiplier, truncated and
  // held to what a timer can take, and at least 1 for a positive number of
  // seconds. 0 or less means no time-out.
  static long TimeoutMilliseconds(int seconds, double multiplier);

 private:
  using Clock = std::chrono::steady_clock;

  void FailScript(long pid, int exitCode);
  // Replaces "$IPADDRESS" inside each argument by the request's address.
  void SubstituteAddress(std::vector<wxString>& arguments) const;
  void FinishRun();
  // Ends every process the section's scripts left running: nothing of a
  // section may go on into the next one.
  void EndWhatScriptsLeft();
  void ReportProgress();
  void StartTimeout();
  bool LastErrorRecordCode(int& code) const;
  long ElapsedMs() const;
  void Fail(int errorCode);

  std::unique_ptr<Scenario> scenario_;
  wxString section_ = "scripts";
  long scriptCount_ = -1;
  long totalScripts_ = -1;
  double idleMultiplier_ = 1.0;
  wxString wirelessAddress_;
  // The request's address was neither empty nor a dotted IPv4 address:
  // nothing of the scenario runs.
  bool addressRefused_ = false;
  // The scripts' PATH: the program's folder, then the harness's own PATH.
  wxString scriptSearchPath_;
  // Not owned: the scenario owns its items, except the pause placeholder.
  std::map<long, ScriptItem*> foreground_;
  std::map<long, ScriptItem*> background_;
  std::unique_ptr<ScriptItem> pausePlaceholder_;
  SteadyTimer timeout_;
  SteadyTimer pause_;
  Logger logger_;
  platform::IProcessLauncher* launcher_ = nullptr;
  const platform::ISteadyClock* clock_ = nullptr;
  Clock::time_point startTime_;
  Clock::time_point endTime_;
  bool stopwatchRunning_ = false;
  double score_ = -1.0;
  bool ended_ = false;
  bool launchedAny_ = false;
};
