#include "harness/actions/ActionRunScenario.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "common/ErrorTable.h"
#include "common/MessageTypes.h"
#include "common/NumberText.h"
#include "common/Utils.h"
#include "harness/Scenario.h"
#include "harness/ScriptItem.h"
#include "platform/EnvironmentText.h"
#include "platform/IProcessLauncher.h"
#include "platform/ISteadyClock.h"
#include "platform/Platform.h"
#include "platform/WorkloadGroups.h"
#include "platform/ProcessCommand.h"

namespace {

// The pause placeholder's key in the foreground table: never a process.
constexpr long kPausePid = -1;
// Codes above this come from the original platform's exception statuses and
// carry no script text.
constexpr int32_t kLastCodeWithText = 0x40000000;
// Error codes from here on are the workload scripts' own, retried by the
// controller.
constexpr int32_t kFirstScriptErrorCode = 3000;
// PATH for the scripts: the program's own folder first, where the logging
// command lies, then the folders they would find anyway.
wxString ScriptSearchPath() {
  wxString path;
  if (!platform::GetEnvironmentText("PATH", path) || path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  const wxString folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
  if (folder.empty() || folder.Find(':') != wxNOT_FOUND) return path;
  return folder + ":" + path;
}

long ClampToTimer(double milliseconds) {
  if (!(milliseconds < static_cast<double>(INT_MAX))) return INT_MAX;
  if (milliseconds < static_cast<double>(LONG_MIN)) return LONG_MIN;
  return static_cast<long>(milliseconds);
}

}  // namespace

ActionRunScenario::ActionRunScenario(wxEvtHandler* owner, int completionEventId, bool debug)
    : ActionNormal(owner, completionEventId),
      timeout_(this, TIMER_SCENARIO_TIMEOUT),
      pause_(this, TIMER_SCENARIO_PAUSE) {
  requestId_ = REQUEST_SCENARIO;
  SetDebug(debug);
  Bind(wxEVT_END_PROCESS, &ActionRunScenario::OnProcessExit, this);
  Bind(wxEVT_TIMER, &ActionRunScenario::OnTimeout, this, TIMER_SCENARIO_TIMEOUT);
  Bind(wxEVT_TIMER, &ActionRunScenario::OnPauseDone, this, TIMER_SCENARIO_PAUSE);
}

ActionRunScenario::~ActionRunScenario() {
  // Deleted while scripts still run (the harness went away mid-run): they
  // must not outlive it.
  if (!foreground_.empty() || !background_.empty()) KillAll();
}

void ActionRunScenario::ReadRequest(const MessageData& request) {
  wxString text;
  request.GetString("section", section_);
  if (section_.empty()) section_ = "scripts";
  request.GetLong("scriptcount", scriptCount_);
  request.GetLong("totalscripts", totalScripts_);
  request.GetDouble("idlemult", idleMultiplier_);
  request.GetString("wirelessipaddress", wirelessAddress_);
  // The address comes from the peer, outside the signed scenario, and goes
  // into the scenario's command lines: only a plain address may.
  addressRefused_ = !wirelessAddress_.empty() && !IsDottedIpv4Address(wirelessAddress_);
  if (addressRefused_) {
    wxLogError("%s: wirelessipaddress \"%s\" is not a dotted IPv4 address; the scenario is not run",
               "ActionRunScenario::ReadRequest", ShownInLog(wirelessAddress_));
    wirelessAddress_.clear();
  }
  scenario_.reset();
  request.GetString("scenario", text);
  auto scenario = std::make_unique<Scenario>();
  if (scenario->Load(text, !IsDebug())) scenario_ = std::move(scenario);
}

void ActionRunScenario::WriteResponse(MessageData& response) {
  ActionNormal::WriteResponse(response);
  // A script ended by a signal has a negative code, yet its error record
  // explains it: the text goes out with every failing code, not only
  // positive ones.
  if (GetStatus() < 0 && !GetErrorText().empty()) response.SetString("errormessage", GetErrorText());
  response.SetString("name", scenario_ ? scenario_->GetName() : wxString());
  response.SetString("version", scenario_ ? scenario_->GetVersion() : wxString());
  response.SetLong("scriptcount", scriptCount_);
  const bool scored = scenario_ && scenario_->GetOpCount() > 0;
  response.SetDouble("score", scored ? score_ : -1.0);
  if (IsDebug()) response.SetString("log", JoinLines(logger_.GetLogArray("")));
}

void ActionRunScenario::Start() { DoWork(); }

void ActionRunScenario::Fail(int errorCode) {
  SetStatus(errorCode);
  SetErrorText(ErrorTable().GetMessage(errorCode));
}

void ActionRunScenario::DoWork() {
  if (!scenario_ || addressRefused_) {
    Fail(ERROR_LOAD_SCENARIO);
    Done();
    return;
  }
  if (!logger_.IsLoaded()) {
    Fail(ERROR_LOAD_LOGGER);
    Done();
    return;
  }
  // A mistyped section would otherwise look like an empty one and pass
  // without running or scoring anything.
  if (scenario_->GetScriptCount(section_) < 0) {
    wxLogError("%s: invalid script section %s", "ActionRunScenario::DoWork", ShownInLog(section_));
    Fail(ERROR_LOAD_SCENARIO);
    Done();
    return;
  }
  launcher_ = platform::Get<platform::IProcessLauncher>();
  clock_ = platform::Get<platform::ISteadyClock>();
  if (launcher_ == nullptr || clock_ == nullptr) {
    wxLogError("%s: no process launcher or steady clock available", "ActionRunScenario::DoWork");
    Fail(ERROR_LAUNCH_SCRIPT);
    Done();
    return;
  }

  scriptSearchPath_ = ScriptSearchPath();
  wxLogMessage("Starting Scenario Stopwatch");
  startTime_ = clock_->Now();
  stopwatchRunning_ = true;
  StartTimeout();
  ReportProgress();
  SetStatusScenario(scenario_->GetName());

  const int launched = Launch(true);
  if (launched == -1) {
    Fail(ERROR_LAUNCH_SCRIPT);
    KillAll();
    Done();
  } else if (launched == 0) {
    wxLogVerbose("%s: scenario file does not appear to contain any scripts", "ActionRunScenario::DoWork");
    SetStatus(0);
    score_ = 0.0;
    Done();
  }
}

double ActionRunScenario::ReadTimeoutMultiplier(const wxString* value) {
  if (value == nullptr) return 1.0;
  double multiplier = 0.0;
  const bool whole = ParseLeadingDouble(*value, multiplier);
  if (!(multiplier > 0.0) || !std::isfinite(multiplier)) {
    wxLogWarning("%s: BENCHMARK_TIMEOUT_MULT \"%s\" is not a positive number, the timeout is not scaled",
                 "ActionRunScenario::ReadTimeoutMultiplier", *value);
    return 1.0;
  }
  if (!whole) {
    wxLogWarning("%s: BENCHMARK_TIMEOUT_MULT \"%s\": only its leading number %s is used",
                 "ActionRunScenario::ReadTimeoutMultiplier", *value, wxString::FromCDouble(multiplier));
  }
  return multiplier;
}

long ActionRunScenario::TimeoutMilliseconds(int seconds, double multiplier) {
  const int64_t base = static_cast<int64_t>(seconds) * 1000;
  const long milliseconds = ClampToTimer(std::trunc(static_cast<double>(base) * multiplier));
  // A scenario's time-out scaled by a tiny multiplier is the shortest
  // time-out there is, not none: 0 ms would start no timer at all.
  if (base > 0 && milliseconds < 1) return 1;
  return milliseconds;
}

void ActionRunScenario::StartTimeout() {
  wxString value;
  const bool set = platform::GetEnvironmentText("BENCHMARK_TIMEOUT_MULT", value);
  const double multiplier = ReadTimeoutMultiplier(set ? &value : nullptr);
  const long milliseconds = TimeoutMilliseconds(scenario_->GetTimeout(), multiplier);
  if (milliseconds <= 0) {
    // A timer of 0 would fire at once and fail every run; the original
    // platform started no timer then.
    wxLogWarning("%s: scenario timeout %ld ms is not positive, no timeout set", "ActionRunScenario::StartTimeout",
                 milliseconds);
    return;
  }
  wxLogVerbose("%s: scenario timeout is %ld ms", "ActionRunScenario::StartTimeout", milliseconds);
  timeout_.Start(std::chrono::milliseconds(milliseconds));
}

void ActionRunScenario::ReportProgress() {
  const long progress = totalScripts_ == 0 ? 0 : scriptCount_ * 100 / totalScripts_;
  SetStatusProgress(static_cast<int>(progress));
}

void ActionRunScenario::SubstituteAddress(std::vector<wxString>& arguments) const {
  // Put into each argument after the line is split, so the address can never
  // add or split one. An argument that was the placeholder alone and is left
  // empty goes, as it would from the whole line. Wide and ASCII texts: a
  // narrow one would pass through the locale's conversion for every script.
  std::vector<wxString> substituted;
  substituted.reserve(arguments.size());
  for (wxString& argument : arguments) {
    if (argument.Replace(L"$IPADDRESS", wirelessAddress_) > 0 && argument.empty()) continue;
    substituted.push_back(std::move(argument));
  }
  arguments = std::move(substituted);
}

int ActionRunScenario::Launch(bool restart) {
  int launched = 0;
  ScriptItem* item = scenario_->GetNextScript(section_, restart);
  while (item != nullptr) {
    platform::ProcessCommand command = platform::ProcessCommand::FromCommandLine(ExpandPath(item->GetCommand()));
    SubstituteAddress(command.arguments);
    command.environment.emplace_back(wxString::FromAscii(platform::WorkloadGroups::kScriptVariable), L"1");
    command.environment.emplace_back(L"PATH", scriptSearchPath_);
    const platform::LaunchResult result = launcher_->Launch(command, this, wxID_ANY);
    if (!result.Started()) {
      wxLogVerbose("%s: failed to launch script %s", "ActionRunScenario::Launch",
                   ShownInLog(item->GetBaseName(), SHOWN_WHOLE));
      return -1;
    }
    item->SetProcess(result.pid);
    launchedAny_ = true;
    // Each script leads its own group; the next start ends what is left of
    // it should this program die without ending it.
    platform::WorkloadGroups::Record(result.pid);
    // A script's name comes from its scenario: shown escaped, one line.
    wxLogVerbose("%s: launched script %s [%ld]", "ActionRunScenario::Launch",
                 ShownInLog(item->GetBaseName(), SHOWN_WHOLE), result.pid);
    ++launched;
    ++scriptCount_;
    if (item->IsBackground()) {
      background_[result.pid] = item;
    } else {
      SetStatusText(item->GetBaseName());
      foreground_[result.pid] = item;
    }
    if (!item->IsBackground() && !item->IsConcurrent()) break;
    item = scenario_->GetNextScript(section_, false);
  }
  return launched;
}

void ActionRunScenario::OnProcessExit(wxProcessEvent& event) {
  if (ended_) return;
  const long pid = event.GetPid();
  const int exitCode = event.GetExitCode();
  bool foreground = true;
  auto found = foreground_.find(pid);
  if (found == foreground_.end() || pid == kPausePid) {
    foreground = false;
    found = background_.find(pid);
    if (found == background_.end()) {
      SetStatus(ERROR_MISSING_SCRIPT);
      SetErrorText(wxString::Format("Unknown script process id %d", static_cast<int>(pid)));
      Halt();
      return;
    }
  }
  ScriptItem* item = found->second;
  const wxString baseName = item->GetBaseName();
  const int idleTime = item->GetIdleTime();
  item->SetProcess(0);
  (foreground ? foreground_ : background_).erase(found);
  wxLogVerbose(foreground ? "%s: completed foreground script %s [%ld] with status %d"
                          : "%s: completed background script %s [%ld] with status %d",
               "ActionRunScenario::OnProcessExit", ShownInLog(baseName, SHOWN_WHOLE), pid, exitCode);

  if (exitCode != 0) {
    FailScript(pid, exitCode);
    return;
  }
  ReportProgress();
  if (idleTime < 0) {
    LaunchNextScript();
    return;
  }
  const long elapsed = ElapsedMs();
  const long pause = ClampToTimer(std::trunc(idleTime * idleMultiplier_ - static_cast<double>(elapsed)));
  wxLogVerbose("%s: Cal: %ld", "ActionRunScenario::OnProcessExit", static_cast<long>(idleTime));
  wxLogVerbose("%s: Ta: %ld", "ActionRunScenario::OnProcessExit", elapsed);
  wxLogVerbose("%s: Ti: %ld", "ActionRunScenario::OnProcessExit", pause);
  if (pause <= 0) {
    wxLogVerbose("Pause duration <= 0, Launching next script...");
    LaunchNextScript();
    return;
  }
  wxLogVerbose("Pausing for (%ld * %0.2f) - %ld = %ld milliseconds", static_cast<long>(idleTime), idleMultiplier_,
               elapsed, pause);
  SetStatusText(wxString::Format("Pause %d sec", static_cast<int>(pause / 1000)));
  ++scriptCount_;
  StartPause(pause);
}

// Linux carries 8 bits of exit status: 255, which is what `exit -1` gives,
// arrives as -1. It stands for a script error; a script that names a script
// error code of its own (3000 and above) in the code field of its last
// ERROR record gets that code instead.
void ActionRunScenario::FailScript(long pid, int exitCode) {
  int recordedCode = 0;
  if (exitCode == -1 && LastErrorRecordCode(recordedCode)) {
    SetStatus(recordedCode);
    SetErrorText(GetLastErrorText());
  } else if (exitCode == -1) {
    SetStatus(ERROR_SCRIPT_EXITED);
    SetErrorText(wxString());
  } else {
    SetStatus(exitCode);
    SetErrorText(static_cast<int32_t>(exitCode) <= kLastCodeWithText ? GetLastErrorText() : wxString());
  }
  // Whatever the failed script started is still in its group and would
  // disturb a retry.
  launcher_->Kill(pid);
  Halt();
}

bool ActionRunScenario::LastErrorRecordCode(int& code) const {
  const wxArrayString records = logger_.GetLogArray("ERROR");
  if (records.empty()) return false;
  const wxArrayString fields = SplitString(records.Last(), ",");
  int32_t value = 0;
  if (fields.size() < 3 || !ParseLeadingInt32(fields[2], value) || value < kFirstScriptErrorCode) return false;
  code = value;
  return true;
}

wxString ActionRunScenario::GetLastErrorText() const {
  const wxArrayString records = logger_.GetLogArray("ERROR");
  if (records.empty()) return wxString();
  const wxArrayString fields = SplitString(records.Last(), ",");
  auto field = [&fields](size_t index) { return index < fields.size() ? fields[index] : wxString(); };
  return wxString::Format("%s (%s) %s", field(2), field(3), field(4));
}

void ActionRunScenario::StartPause(long milliseconds) {
  pausePlaceholder_ = std::make_unique<ScriptItem>();
  foreground_[kPausePid] = pausePlaceholder_.get();
  pause_.Start(std::chrono::milliseconds(milliseconds));
  BlockInput(true);
}

void ActionRunScenario::OnPauseDone(wxTimerEvent& /*event*/) {
  if (ended_ || !pause_.Expired()) return;
  wxLogVerbose("Completed pause.  Launching next script...");
  BlockInput(false);
  foreground_.erase(kPausePid);
  pausePlaceholder_.reset();
  LaunchNextScript();
}

void ActionRunScenario::LaunchNextScript() {
  if (foreground_.empty() && Launch(false) == -1) {
    Fail(ERROR_LAUNCH_SCRIPT);
    Halt();
    return;
  }
  if (!pause_.IsRunning() && foreground_.empty() && background_.empty()) FinishRun();
}

void ActionRunScenario::FinishRun() {
  // A child a script left behind would write its records into the next
  // section's store.
  EndWhatScriptsLeft();
  score_ = section_ == "scripts"
               ? logger_.GenerateScore(scenario_->GetCalibration(), scenario_->GetOpCount(), IsDebug())
               : 0.0;
  if (score_ < 0) {
    wxLogVerbose("%s: Error score is <0: %.2f", "ActionRunScenario::LaunchNextScript", score_);
    Fail(ERROR_GENERATE_SCORE);
  } else {
    SetStatus(0);
  }
  Done();
}

void ActionRunScenario::OnTimeout(wxTimerEvent& /*event*/) {
  if (ended_ || !timeout_.Expired()) return;
  Fail(ERROR_SCENARIO_TIMEOUT);
  Halt();
}

void ActionRunScenario::Halt() {
  KillAll();
  Done();
}

void ActionRunScenario::KillAll() {
  auto killTable = [this](std::map<long, ScriptItem*>& table, const char* killedFormat, const char* failedFormat) {
    for (const auto& [pid, item] : table) {
      bool killed = true;
      // The pause placeholder stands for no process; -1 handed to kill
      // would reach every process we may signal.
      if (pid != kPausePid && launcher_ != nullptr) {
        launcher_->Detach(pid);
        killed = launcher_->Kill(pid) || !launcher_->Exists(pid);
      }
      item->SetProcess(0);
      wxLogVerbose(killed ? killedFormat : failedFormat, "ActionRunScenario::KillAll",
                   ShownInLog(item->GetBaseName(), SHOWN_WHOLE), pid);
    }
    table.clear();
  };
  killTable(foreground_, "%s: killed foreground script %s [%ld]", "%s: could not kill foreground script %s [%ld]");
  killTable(background_, "%s: killed background script %s [%ld]", "%s: could not kill background script %s [%ld]");
  pause_.Stop();
  pausePlaceholder_.reset();
  EndWhatScriptsLeft();
}

void ActionRunScenario::EndWhatScriptsLeft() {
  if (!launchedAny_) return;
  // By the run's tag in their environment: a child that left its script's
  // group, or made a session of its own, is found all the same.
  const int ended = platform::WorkloadGroups::EndOwn();
  if (ended > 0)
    wxLogVerbose("%s: ended %d processes the scripts left running", "ActionRunScenario::EndWhatScriptsLeft", ended);
}

void ActionRunScenario::Done() {
  timeout_.Stop();
  pause_.Stop();
  if (stopwatchRunning_) {
    endTime_ = clock_->Now();
    stopwatchRunning_ = false;
  }
  ended_ = true;
  ActionNormal::Done();
}

long ActionRunScenario::ElapsedMs() const {
  const Clock::time_point now = stopwatchRunning_ ? clock_->Now() : endTime_;
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - startTime_).count());
}
