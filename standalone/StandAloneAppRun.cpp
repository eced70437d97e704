#include <algorithm>

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "common/BufferLog.h"
#include "common/ClientMessage.h"
#include "common/ErrorTable.h"
#include "common/HarnessState.h"
#include "common/ControllerDoneEvent.h"
#include "common/LocalMessage.h"
#include "common/MachineRefusal.h"
#include "common/StateChangedEvent.h"
#include "common/StatusEvent.h"
#include "common/UnattendedBoxes.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/Controller.h"
#include "controller/ControllerIds.h"
#include "controller/ControllerState.h"
#include "controller/EnvironmentWaits.h"
#include "controller/ResultsFile.h"
#include "controller/RunRecord.h"
#include "harness/Harness.h"
#include "platform/EnvironmentText.h"
#include "platform/ILogonStart.h"
#include "platform/IProcessLauncher.h"
#include "platform/Platform.h"
#include "platform/SpaceReserve.h"
#include "platform/TerminationSignals.h"
#include "platform/WorkloadGroups.h"
#include "standalone/AppConstants.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/StandAloneApp.h"
#include "standalone/StartupDecisions.h"

namespace {

constexpr char kOnStart[] = "StandAloneApp::OnStart";

// Starts `arguments` without waiting and without asking for its end.
bool LaunchDetached(const std::vector<wxString>& arguments) {
  auto* launcher = platform::Get<platform::IProcessLauncher>();
  if (launcher == nullptr) return false;
  platform::ProcessCommand command;
  command.arguments = arguments;
  const platform::LaunchResult result = launcher->Launch(command, nullptr, wxID_ANY);
  if (!result.Started()) return false;
  launcher->Detach(result.pid);
  return true;
}

}  // namespace

wxString StandAloneApp::StateText(uint32_t stateId) {
  switch (stateId) {
    case STATE_READY: return "Ready";
    case STATE_CONNECTED: return "Connected";
    case STATE_RECONNECT: return "Reconnecting";
    case STATE_RUNNING: return "Running";
    case STATE_ERROR: return "Error";
    case STATE_DONE: return "Done";
    default: return wxString();
  }
}

wxString StandAloneApp::ScenarioText(const wxString& scenario, int retryCount) {
  if (retryCount <= 0) return scenario;
  return scenario + wxString::Format(" (%d %s)", retryCount, retryCount == 1 ? "retry" : "retries");
}

void StandAloneApp::OnStart(wxCommandEvent&) {
  // A start queued before a termination signal would begin a new run (and
  // remove the resumable one) on the way out.
  if (terminating_) return;
  if (!controller_) {
    ReportFatalError(kOnStart, "Invalid controller object");
    return;
  }
  controller_->DeleteStates();
  controller_->ResetResultsFile();
  ControllerState* state = controller_->GetControllerState();
  if (state == nullptr) {
    ReportFatalError(kOnStart, "Invalid state file object");
    return;
  }
  state->Reset();
  Aggregation* plan = controller_->GetAggregation();
  if (plan == nullptr) {
    ReportFatalError(kOnStart, "Invalid aggregation file object");
    return;
  }
  ResultsFile* results = controller_->GetResultsFile();
  if (results == nullptr) {
    ReportFatalError(kOnStart, "Invalid results file object");
    return;
  }
  // Whatever the log file holds now was written before this run began.
  const wxString setAside = RunLog::SetAside(ExpandPath(wxString(app::kLogFolder) + app::kLogFileName));
  if (!setAside.empty())
    wxLogWarning("%s: the log of an earlier run or start was set aside as %s", kOnStart, setAside);
  results->SetCommandLine(commandLine_.GetCommandLine());
  state->SetTimestamp(wxDateTime::Now().GetTicks());
  if (frame_) {
    frame_->SetTrayTooltip("Collecting input...");
    frame_->ReadInputs(*state, *plan);
  }
  // A run never shares its folder with another run of the project.
  state->SetResultsFileName(
      wxFileName(wxString::Format("%s%s.fdr", state->NewResultsDir(), state->GetProjectName())));
  plan->SetIterationCount(state->GetIteration());
  const int32_t first = state->GetConditioningRun() ? 0 : 1;
  plan->SetCurrentIteration(first);
  state->SetCurrentIteration(first);
  plan->ResetCursor();
  int32_t total = plan->GetTotalScripts(!state->GetDebug(), state->GetConditioningRun());
  if (total < 1) {
    wxLogWarning("%s: unable to get total number of scripts from aggregation file", kOnStart);
    total = 1;
  }
  state->SetTotalScripts(total);
  state->SetScriptCount(0);
  state->SetFirstRun(true);

  wxString benchmarkDir;
  platform::GetEnvironmentText("BENCHMARK_DIR", benchmarkDir);
  // Without its log-on entry the run would go on until a reboot step or a
  // shutdown, and then never resume: it does not start.
  auto* logon = platform::Get<platform::ILogonStart>();
  if (logon != nullptr && !logon->Set(app::kLogonEntryName, GetAppPath() + "/" + app::kProgramFileName, benchmarkDir)) {
    ReportFatalError(kOnStart, "Unable to write the log-on entry that resumes the run after a restart: the run does "
                               "not start");
    EndUnattendedRunAfterFatalError();
    return;
  }

  if (StartController()) {
    wxLogVerbose("%s: controller started successfully", kOnStart);
  } else {
    ReportFatalError(kOnStart, "Unable to start controller");
    EndUnattendedRunAfterFatalError();
  }
}

bool StandAloneApp::StartController() {
  ControllerState* state = controller_->GetControllerState();
  if (state == nullptr) {
    wxLogError("%s: invalid state file object", "StandAloneApp::StartController");
    return false;
  }
  if (controller_->GetAggregation() == nullptr) {
    wxLogError("%s: invalid aggregation object", "StandAloneApp::StartController");
    return false;
  }
  if (!CreateBenchmark()) return false;
  InitHUD();
  if (frame_) {
    // A remote run leaves the window shown; it must not start another run
    // or end the program under this one, and the tray offers its Stop.
    frame_->SetRunUnderWay(true);
    if (state->GetLocal()) frame_->Hide();
    frame_->SetRunningIcon();
  }
  if (hud_) hud_->Show();
  startTimer_ = std::make_unique<wxTimer>(this, app::kControllerStartTimerId);
  // Tests that start the program shorten the delay through its environment.
  int startDelayMs = app::kControllerStartDelayMs;
  ReadWaitFromEnvironment(kStartDelayVariable, startDelayMs);
  startTimer_->StartOnce(std::max(1, startDelayMs));
  return true;
}

bool StandAloneApp::CreateBenchmark() {
  constexpr char kMethod[] = "StandAloneApp::CreateBenchmark";
  ControllerState* state = controller_->GetControllerState();
  if (state == nullptr) {
    wxLogError("%s: invalid state file object", kMethod);
    return false;
  }
  harness_.reset();
  harnessAddressProblem_.clear();
  if (!state->GetLocal()) {
    // Connected later, by Controller::Run. A host that gives no address
    // leaves the channel without one: it never connects to an address
    // nobody named, such as this machine's.
    wxIPV4address address;
    if (!ResolveHarnessServerAddress(state->GetIpAddress(), address, harnessAddressProblem_))
      wxLogError("%s: %s", kMethod, harnessAddressProblem_);
    controller_->SetConnection(
        std::make_unique<ClientMessage>(controller_.get(), CONTROLLER_CHANNEL_ID, address, CLIENT_CONNECT_TIMEOUT));
  } else {
    harness_ = std::make_unique<Harness>();
    harness_->SetVersion(app::kVersion);
    auto controllerEnd = std::make_unique<LocalMessage>(controller_.get(), CONTROLLER_CHANNEL_ID, nullptr);
    auto harnessEnd = std::make_unique<LocalMessage>(harness_.get(), HARNESS_CHANNEL_ID, controllerEnd.get());
    LocalMessage* harnessSide = harnessEnd.get();
    controller_->SetConnection(std::move(controllerEnd));
    harness_->SetMessage(std::move(harnessEnd));
    if (!harnessSide->Connect()) {
      wxLogError("%s: local message subsystem failed to initialize", kMethod);
      return false;
    }
  }
  if (!controller_->Initialize()) {
    wxLogError("%s: failed to initialized the controller", kMethod);
    return false;
  }
  return true;
}

void StandAloneApp::InitHUD() {
  if (!hud_) return;
  const ControllerState& state = *controller_->GetControllerState();
  hud_->SetProject(state.GetProjectName());
  hud_->SetScenario(" ");
  // A state file that carries no script count shows no progress rather
  // than dividing by zero.
  const int32_t total = state.GetTotalScripts();
  hud_->SetProgress(total > 0 ? state.GetScriptCount() * 100 / total : 0);
  hud_->SetStatus("Starting test...");
  hud_->SetIteration(state.GetCurrentIteration(), state.GetIteration(), state.GetDebug());
  hud_->Refresh();
}

void StandAloneApp::OnControllerStart(wxTimerEvent&) {
  // A resumed run armed the timer after a signal ended a box of the start.
  if (terminating_) return;
  platform::ReserveSpace(ExpandPath(app::kStateReserveFile), app::kStateReserveBytes,
                         "StandAloneApp::OnControllerStart");
  if (harnessAddressProblem_.empty() && controller_ && controller_->Run()) {
    wxLogMessage("%s: controller started successfully", "StandAloneApp::OnControllerStart");
  } else {
    wxLogError("%s: failed to start the controller", "StandAloneApp::OnControllerStart");
    // The run ends as any failed run: its folder holds the error and the
    // results file, and the end of the run (ControllerDone) tells the user
    // and ends a run of the command line with a failure status.
    startFailure_ = "Unable to start controller";
    if (!harnessAddressProblem_.empty()) startFailure_ += ": " + harnessAddressProblem_;
    if (!controller_ || !controller_->EndUnstartedRun(ERROR_CONNECTION_LOST, startFailure_)) {
      startFailure_.clear();
      if (hud_) hud_->SlideOut();
      if (frame_) frame_->SetRunUnderWay(false);
      ShowMainWindow();
      ReportFatalError("StandAloneApp::OnControllerStart", "Unable to start controller");
      EndUnattendedRunAfterFatalError();
    }
  }
  startTimer_.reset();
}

void StandAloneApp::EndUnattendedRunAfterFatalError() {
  // A run from the command line with nobody at the screen: the main window
  // that the fatal error brought back would wait for a click that never
  // comes, so the program ends with a failure status instead.
  if (!unattended::IsOn() || !controller_) return;
  const ControllerState* state = controller_->GetControllerState();
  if (state == nullptr || !state->GetExitApplication()) return;
  if (frame_) frame_->CloseAll();
  frame_ = nullptr;
  if (hud_) hud_->Close(true);
  harness_.reset();
  exitCode_ = 1;
  ExitMainLoop();
}

void StandAloneApp::ShowMainWindow() {
  if (!frame_) return;
  frame_->SetIdleIcon();
  frame_->Show();
  frame_->Raise();
}

void StandAloneApp::OnStop(wxCommandEvent&) {
  if (controller_) controller_->Abort();
  if (hud_) hud_->SlideOut();
  ShowMainWindow();
}

void StandAloneApp::OnStatusEvent(StatusEvent& event) {
  if (!hud_ || !controller_) return;
  const ControllerState& state = *controller_->GetControllerState();
  if (event.IsProgressValid()) hud_->SetProgress(event.GetProgress());
  if (event.IsStatusMessageValid()) hud_->SetStatus(event.GetStatusMessage());
  if (event.IsProjectValid()) hud_->SetProject(event.GetProject());
  if (event.IsScenarioValid()) hud_->SetScenario(ScenarioText(event.GetScenario(), state.GetRetryCount()));
  hud_->SetIteration(state.GetCurrentIteration(), state.GetIteration(), state.GetDebug());
}

void StandAloneApp::OnStateChanged(StateChangedEvent& event) {
  const wxString text = StateText(event.GetStateId());
  if (!text.empty()) {
    if (hud_) hud_->Refresh();
    if (frame_) frame_->SetTrayTooltip(text);
    // The run is over from here on, whether a reboot follows, is only
    // recorded, or is refused: nothing may still show it running.
    if (event.GetStateId() == STATE_DONE) {
      if (hud_) hud_->SlideOut();
      if (frame_) frame_->SetIdleIcon();
    }
  } else {
    if (hud_) hud_->SlideOut();
    if (frame_) frame_->SetTrayTooltip("Invalid");
  }
}

void StandAloneApp::EndAfterFailedSave(const wxString& file) {
  constexpr char kMethod[] = "StandAloneApp::EndAfterFailedSave";
  if (frame_) frame_->CloseAll();
  frame_ = nullptr;
  if (hud_) hud_->Close(true);
  harness_.reset();
  const ControllerState& state = *controller_->GetControllerState();
  const bool stateFile = file == ExpandPath(CONTROLLER_STATE_FILE);
  bool runOver = false;
  wxString message =
      wxString::Format(stateFile ? "Failed to save the state file %s" : "Failed to save the results file %s", file);
  // Everything the run measured up to its last good save is on disk: a full
  // disk or a read-only folder is no reason to lose it. The state file and
  // the log-on entry stay as that save left them.
  if (KeepStateForResume(kMethod)) {
    message += "\nNothing was removed: the run resumes from its last good save at the next start once the cause is "
               "mended.";
  } else if (!wxFileExists(ExpandPath(CONTROLLER_STATE_FILE))) {
    // Nothing can resume it: its results say so now, while the cause is
    // known, in the space held back for the state where there is some.
    const wxString reserve = ExpandPath(app::kStateReserveFile);
    if (wxFileExists(reserve)) platform::ReleaseSpace(reserve, kMethod);
    if (RecordRunLostToFailedSave(file, "it had saved no state to resume from yet")) {
      message += wxString::Format("\nThe run had saved no state to resume from yet: it is lost, and its results file "
                                  "%s records why.",
                                  state.GetResultsFileName().GetFullPath());
      runOver = true;
    } else {
      message += "\nThe run had saved no state to resume from yet: the next start records it as lost.";
    }
  } else if (RecordRunLostToFailedSave(file, "its state could not be kept for a resume")) {
    // Nothing can resume it, and its results say so: its state, log-on
    // entry and work folder go, and the next start is a fresh one.
    message += wxString::Format("\nThe state file %s could not be kept for a resume either: the run is lost, and "
                                "its results file %s records why.",
                                ExpandPath(CONTROLLER_STATE_FILE), state.GetResultsFileName().GetFullPath());
    runOver = true;
  } else {
    message += wxString::Format("\nThe state file %s could not be kept for a resume: the next start records the run "
                                "as lost.",
                                ExpandPath(CONTROLLER_STATE_FILE));
  }
  ReportFatalError(kMethod, message, runOver, runOver ? state.GetResultsDir() : wxString());
  exitCode_ = 1;
  ExitMainLoop();
}

bool StandAloneApp::RecordRunLostToFailedSave(const wxString& file, const wxString& why) {
  constexpr char kMethod[] = "StandAloneApp::RecordRunLostToFailedSave";
  const ControllerState& state = *controller_->GetControllerState();
  ResultsFile& results = *controller_->GetResultsFile();
  const wxString resultsFile = state.GetResultsFileName().GetFullPath();
  if (state.GetResultsFileName().GetFullName().empty()) return false;
  const int32_t code = state.GetErrorCode() != 0 ? state.GetErrorCode() : ERROR_CONTROLLER_UNKNOWN;
  results.SetErrorCode(code);
  results.SetErrorMessage(wxString::Format("The run was lost: %s could not be saved (the disk is full, or the "
                                           "folder cannot be written) and %s.",
                                           file, why));
  RunRecord::CompleteResults(results, code, controller_->GetAggregation()->GetGroupItemList(), wxDateTime::Now(),
                             kMethod);
  if (results.Save(resultsFile)) return true;
  wxLogError("%s: unable to record the lost run in results file %s", kMethod, resultsFile);
  return false;
}

int StandAloneApp::OnRun() {
  const int status = wxApp::OnRun();
  // The main loop may also have ended by itself after a signal (a box of
  // the run's end was ended and its last window went): the run is put back
  // all the same.
  if (terminationSignal_ != 0) {
    PutRunBack();
    return 128 + terminationSignal_;
  }
  return exitCode_ != 0 ? exitCode_ : status;
}

void StandAloneApp::OnControllerDone(ControllerDoneEvent&) {
  if (!controller_) return;
  // The run's last steps pass their messages on without a return to the
  // event loop, which alone reads the signals: one that came meanwhile is
  // acted on before the end is processed.
  if (TakePendingSignal()) return;
  ControllerState& state = *controller_->GetControllerState();
  // The browser would show an out-of-date file, and the run's end would
  // look like a success.
  if (!state.GetSaveFailure().empty()) {
    EndAfterFailedSave(state.GetSaveFailure());
    return;
  }
  const wxString resultsFile = state.GetResultsFileName().GetFullPath();
  // The error text may be the harness's own.
  wxLogMessage("%s: %s", "StandAloneApp::OnControllerDone", ShownInLog(EndOfRunText(), SHOWN_WHOLE));
  // Nothing the run started outlives it.
  const int ended = platform::WorkloadGroups::EndOwn();
  if (ended > 0) wxLogVerbose("%s: ended %d processes of the run", "StandAloneApp::OnControllerDone", ended);
  // A failed or stopped run will not reach the step that clears the
  // workloads' work folder, which may hold copies of protected files.
  if (controller_->GetResultsFile()->GetErrorCode() != 0) StartupDecisions::RemoveWorkFolder();
  if (!startFailure_.empty()) {
    const wxString message = startFailure_;
    startFailure_.clear();
    if (state.GetExitApplication()) exitCode_ = 1;
    app::ShowMessageBox(message, wxString::Format("%s Error", app::kProductName), wxOK | wxICON_ERROR);
  }
  // A signal ended the box: the run's end is left to the next start, which
  // finds the run as it was left and shows its end again.
  if (terminating_) return;
  if (state.GetExitApplication()) {
    if (frame_) frame_->CloseAll();
    frame_ = nullptr;
    if (hud_) hud_->Close(true);
  } else {
    if (hud_) hud_->SlideOut();
    if (frame_) {
      frame_->FillFromState(state, *controller_->GetAggregation());
      frame_->SetRunUnderWay(false);
    }
    ShowMainWindow();
  }
  // Moved while the state file still says the run is over: a kill during
  // the move leaves the end to the next start, which moves the log then.
  const RunLog::Moved log = MoveApplicationLogToResult();
  wxString logNote;
  if (!log.inRunFolder)
    logNote = wxString::Format("The run's log could not be copied to its folder %s; it stays in %s.",
                               state.GetResultsDir(), log.file);
  LaunchResultsViewer(resultsFile, logNote);
  if (terminating_) return;
  // A run that ended between its decrypt and encrypt steps (a stop, or an
  // error in debug mode) puts the protected files back before their record
  // goes.
  RestoreHarnessState(ExpandPath(HARNESS_STATE_FILE));
  // A signal during the box or the log's move: the end is left to the next
  // start, which finds the run as it was left.
  if (TakePendingSignal()) return;
  Cleanup();
  // The lines of the end itself go after the rest of the run's log.
  AppendLogTo(log);
  const bool exit = state.GetExitApplication();
  // A signal during the removals: the run's end is done, and the program
  // still ends as the signal asked.
  if (TakePendingSignal()) return;
  if (exit) ExitMainLoop();
}

bool StandAloneApp::TakePendingSignal() {
  if (terminationSignal_ != 0 || !terminationSignals_) return false;
  const int signal = terminationSignals_->TakePending();
  if (signal == 0) return false;
  // The program may end from in here, the controller freed.
  OnTerminationSignal(signal);
  return true;
}

void StandAloneApp::AppendLogTo(const RunLog::Moved& log) {
  if (log_ == nullptr || log.file.empty()) return;
  const wxFileName logFile(log.file);
  log_->FlushToFile(logFile.GetPath() + "/", logFile.GetFullName());
}

void StandAloneApp::OnMachineRefused(wxCommandEvent& event) {
  constexpr char kMethod[] = "StandAloneApp::OnMachineRefused";
  if (terminating_) return;
  const wxString text = MachineRefusalText(event) + "\nIts state and its start at log-on are kept until then.";
  wxLogError("%s: %s", kMethod, text);
  // The state file already expects the restart, and the log-on entry
  // starts the program after it. Nothing of this start may go on with the
  // run meanwhile (a reconnect to the harness would run the steps after
  // the reboot on an unrebooted machine) or begin another over it: the
  // controller and harness go before the box, and the program ends after
  // it instead of waiting, unseen, for a reboot that never comes.
  terminating_ = true;
  EndKeepingTheRun();
  app::ShowMessageBox(text, wxString::Format("%s Error", app::kProductName), wxOK | wxICON_ERROR);
  exitCode_ = 1;
  ExitMainLoop();
}

void StandAloneApp::LaunchResultsViewer(const wxString& resultsFileName, const wxString& endNote) {
  constexpr char kMethod[] = "StandAloneApp::LaunchResultsViewer";
  wxLogVerbose("%s: launching %s", kMethod, app::kResultBrowserName);
  const wxString program = GetAppPath() + "/" + app::kResultBrowserFile;
  if (wxFileExists(program)) {
    std::vector<wxString> arguments{program};
    if (!resultsFileName.empty()) {
      wxFileName results(resultsFileName);
      results.MakeAbsolute();
      arguments.push_back(results.GetFullPath());
    }
    if (!LaunchDetached(arguments)) wxLogError("%s: failed to launch %s", kMethod, app::kResultBrowserName);
    if (!endNote.empty()) {
      const wxString message = EndOfRunText() + "\n" + endNote;
      app::ShowMessageBox(message, wxString::Format("%s Warning", app::kProductName), wxOK | wxICON_WARNING);
      // The run's error text may be a harness's or a script's: one line.
      wxLogWarning("%s: %s", kMethod, ShownInLog(message, SHOWN_WHOLE));
    }
    return;
  }
  wxString message = resultsFileName.empty()
                         ? wxString("Unable to launch Result Browser, not installed")
                         : EndOfRunText() + "\nUnable to launch Result Browser, not installed";
  if (!endNote.empty()) message += "\n" + endNote;
  app::ShowMessageBox(message, wxString::Format("%s Warning", app::kProductName), wxOK | wxICON_ERROR);
  wxLogWarning("%s: %s", kMethod, ShownInLog(message, SHOWN_WHOLE));
}

wxString StandAloneApp::EndOfRunText() const {
  const ResultsFile* results = controller_ ? controller_->GetResultsFile() : nullptr;
  if (results == nullptr) return EndOfRunText(0, wxString());
  return EndOfRunText(results->GetErrorCode(), results->GetErrorMessage());
}

wxString StandAloneApp::EndOfRunText(int32_t errorCode, const wxString& errorMessage) {
  if (errorCode == 0) return "Test completed.";
  // Joined, not formatted: formatting would cut the text at a NUL in it.
  return wxString::Format("The run ended with error %d: ", errorCode) + errorMessage;
}

void StandAloneApp::LaunchSystemConfig() {
  constexpr char kMethod[] = "StandAloneApp::LaunchSystemConfig";
  const wxString program = GetAppPath() + "/" + app::kSystemConfigFile;
  if (wxFileExists(program)) {
    wxLogVerbose("%s: launching %s", kMethod, app::kSystemConfigName);
    if (!LaunchDetached({program})) wxLogError("%s: failed to launch %s", kMethod, app::kSystemConfigName);
    return;
  }
  app::ShowMessageBox("Unable to launch System Config, not installed",
                      wxString::Format("%s Error", app::kProductName), wxOK | wxICON_ERROR);
}

RunLog::Moved StandAloneApp::MoveApplicationLogToResult() {
  if (!controller_) return RunLog::Moved{};
  // The run's folder is a path already: its project name is a name.
  return MoveLogInto(controller_->GetControllerState()->GetResultsDir(), "StandAloneApp::MoveApplicationLogToResult");
}

void StandAloneApp::OnAbout(wxCommandEvent&) {
  if (!frame_) return;
  wxCommandEvent about(wxEVT_BUTTON, app::kAboutButtonId);
  frame_->GetEventHandler()->ProcessEvent(about);
}

void StandAloneApp::OnResultsButton(wxCommandEvent&) { LaunchResultsViewer(wxString()); }

void StandAloneApp::OnSystemConfigButton(wxCommandEvent&) { LaunchSystemConfig(); }
