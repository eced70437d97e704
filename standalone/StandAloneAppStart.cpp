#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/msgout.h>
#include <wx/stdpaths.h>
#include <wx/time.h>

#include "common/BenchmarkFolderClaim.h"
#include "common/BufferLog.h"
#include "common/EncryptedFiles.h"
#include "common/ControllerDoneEvent.h"
#include "common/HarnessState.h"
#include "common/MachineRefusal.h"
#include "common/OpenDialogs.h"
#include "common/OutermostLoopEnding.h"
#include "common/StateChangedEvent.h"
#include "common/StatusEvent.h"
#include "common/UnattendedBoxes.h"
#include "common/Utils.h"
#include "common/WriterLeftovers.h"
#include "controller/Aggregation.h"
#include "controller/Controller.h"
#include "controller/ControllerState.h"
#include "controller/EnvironmentWaits.h"
#include "controller/ResultsFile.h"
#include "controller/ui/RetryDialog.h"
#include "harness/Harness.h"
#include "platform/DurableFiles.h"
#include "platform/EnvironmentText.h"
#include "platform/FolderClaim.h"
#include "platform/FolderEntries.h"
#include "platform/IDisplayLoss.h"
#include "platform/ILogonStart.h"
#include "platform/IWindowActivator.h"
#include "platform/InstanceLock.h"
#include "platform/SpaceReserve.h"
#include "platform/Platform.h"
#include "platform/ProgramRun.h"
#include "platform/TerminationSignals.h"
#include "platform/WorkloadGroups.h"
#include "standalone/AppConstants.h"
#include "standalone/AppIcons.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/ProtectedFilesOfPlan.h"
#include "standalone/StandAloneApp.h"
#include "standalone/StandAloneFrame.h"
#include "standalone/StartupDecisions.h"

namespace {

std::vector<std::string>& RawArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// The termination signal that ended a start before its main loop ran.
int gSignalBeforeMainLoop = 0;

// The parser's syntax errors and the usage listing, shown in a box.
class MessageOutputBox : public wxMessageOutput {
 public:
  void Output(const wxString& text) override { app::ShowMessageBox(text, app::kProductName, wxOK | wxICON_INFORMATION); }
};

}  // namespace

StandAloneApp::StandAloneApp() {
  Bind(wxEVT_MENU, &StandAloneApp::OnQuit, this, app::kQuitCommandId);
  Bind(wxEVT_BUTTON, &StandAloneApp::OnQuit, this, app::kExitButtonId);
  Bind(wxEVT_BUTTON, &StandAloneApp::OnStart, this, app::kRunBenchmarkId);
  Bind(wxEVT_MENU, &StandAloneApp::OnAbout, this, app::kAboutCommandId);
  Bind(wxEVT_BUTTON, &StandAloneApp::OnResultsButton, this, app::kResultsButtonId);
  Bind(wxEVT_BUTTON, &StandAloneApp::OnSystemConfigButton, this, app::kSystemConfigButtonId);
  Bind(wxEVT_MENU, &StandAloneApp::OnStop, this, app::kTrayStopId);
  Bind(EVENT_TYPE_STATUS, &StandAloneApp::OnStatusEvent, this);
  Bind(EVENT_TYPE_CONTROLLER_DONE, &StandAloneApp::OnControllerDone, this);
  Bind(wxEVT_TIMER, &StandAloneApp::OnControllerStart, this, app::kControllerStartTimerId);
  Bind(EVENT_TYPE_STATE_CHANGED, &StandAloneApp::OnStateChanged, this, 0);
  Bind(EVENT_TYPE_MACHINE_REFUSED, &StandAloneApp::OnMachineRefused, this);
}

StandAloneApp::~StandAloneApp() = default;

void StandAloneApp::SetRawArguments(int argc, char** argv) {
  RawArguments().assign(argv, argv + argc);
}

wxString StandAloneApp::GetExecutableFullPath() {
  // The system knows where our program file is; argv[0] may be a bare name
  // found on PATH.
  const wxString path = wxStandardPaths::Get().GetExecutablePath();
  if (!path.empty() && wxIsAbsolutePath(path) && wxFileExists(path)) return path;
  wxLogVerbose("%s: full path not found.", "StandAloneApp::GetExecutableFullPath");
  return wxString();
}

wxString StandAloneApp::GetAppPath() {
  const wxString path = GetExecutableFullPath();
  if (path.empty()) {
    wxLogVerbose("%s: application path not found.", "StandAloneApp::GetAppPath");
    return wxString();
  }
  return wxFileName(path).GetPath();
}

bool StandAloneApp::RestoreHarnessState(const wxString& fileName) { return CleanLeftoverHarnessState(fileName); }

void StandAloneApp::Cleanup() {
  if (auto* logon = platform::Get<platform::ILogonStart>()) logon->Remove(app::kLogonEntryName);
  platform::ReleaseSpace(ExpandPath(app::kStateReserveFile), "StandAloneApp::Cleanup");
  // Each removal is synced: after a power cut, a state file that comes back
  // would resume a run whose end was already processed.
  const wxString controllerState = ExpandPath(CONTROLLER_STATE_FILE);
  if (wxFileExists(controllerState) && !platform::RemoveFileDurably(controllerState, "StandAloneApp::Cleanup")) {
    wxLogVerbose("%s: could not delete controller state file", "StandAloneApp::Cleanup");
    return;
  }
  const wxString harnessState = ExpandPath(HARNESS_STATE_FILE);
  if (!wxFileExists(harnessState)) return;
  // Without it, protected files that it lists would stay plain for good: it
  // goes only once they are all back in their encrypted form.
  if (!CleanLeftoverHarnessState(harnessState))
    wxLogWarning("%s: %s", "StandAloneApp::Cleanup", WhyHarnessStateStays(harnessState));
}

void StandAloneApp::ReportFatalError(const wxString& method, const wxString& message, bool runOver,
                                     const wxString& runFolder) {
  const wxString harnessState = ExpandPath(HARNESS_STATE_FILE);
  wxString text = message;
  // The program ends here: nothing may stay plain, even when the harness
  // state that should name the files fails its check or is gone.
  wxArrayString notPutBack;
  if (!PutBackEveryProtectedFile(harnessState, ExpandPath(app::kAggregationFile), &notPutBack) &&
      wxFileExists(harnessState) && !message.Contains(harnessState)) {
    text += "\n" + WhyHarnessStateStays(harnessState);
    for (const wxString& why : notPutBack) text += "\n" + why;
  }
  if (runOver) {
    Cleanup();
    StartupDecisions::RemoveWorkFolder();
    const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
    if (wxFileExists(stateFile))
      text += wxString::Format("\nThe state file %s could not be removed (its folder cannot be written): the next "
                               "start finds the run over and removes it.",
                               stateFile);
  }
  auto* log = dynamic_cast<BufferLog*>(wxLog::GetActiveTarget());
  if (log != nullptr && !runFolder.empty()) {
    // The run is over for good: its log, this start's lines after it, goes
    // with its results.
    const RunLog::Moved moved = MoveLogInto(runFolder, method);
    if (!moved.inRunFolder)
      text += wxString::Format("\nThe run's log could not be copied to its folder %s; it stays in %s.", runFolder,
                               moved.file);
    wxLogError("%s: %s", method, text);
    AppendLogTo(moved);
  } else {
    wxLogError("%s: %s", method, text);
    if (log != nullptr) log->FlushToFile(ExpandPath(app::kLogFolder), app::kLogFileName);
  }
  app::ShowMessageBox(text, wxString::Format("%s Error", app::kProductName), wxOK | wxICON_ERROR);
}

wxString StandAloneApp::WhyHarnessStateStays(const wxString& harnessState) {
  HarnessState kept;
  bool sound = false;
  bool putBack = false;
  {
    // Only the outcome is told here: the put-back logged its failures.
    wxLogNull quiet;
    sound = kept.Read(harnessState, true);
    putBack = sound && RestoreEncryptedFiles(kept.GetEncryptedFiles(), kept.GetRecordedHashes());
  }
  if (!sound)
    return wxString::Format("The harness state file %s was kept: it fails its check, and it alone lists the "
                            "protected files to put back.",
                            harnessState);
  if (putBack)
    return wxString::Format("The harness state file %s could not be removed (its folder cannot be written); the "
                            "protected files it lists are back in their encrypted form, and the next start removes "
                            "it.",
                            harnessState);
  return wxString::Format("The harness state file %s was kept: it lists protected files that could not be put back "
                          "yet, which the next start puts back.",
                          harnessState);
}

RunLog::Moved StandAloneApp::MoveLogInto(const wxString& runFolder, const char* caller) {
  const wxString logFolder = ExpandPath(app::kLogFolder);
  // Every line up to here belongs to the run.
  if (log_ != nullptr) log_->FlushToFile(logFolder, app::kLogFileName);
  return RunLog::MoveIntoRunFolder(logFolder + app::kLogFileName, runFolder, caller);
}

void StandAloneApp::ReportLostRun() {
  constexpr char kMethod[] = "StandAloneApp::ReportLostRun";
  // Results files that no run will finish any more say so, whether or not
  // the run's log-on entry is still there to tell of it.
  wxString runFolder;
  const int lost =
      StartupDecisions::RecordLostRuns("The run ended before it saved a state to resume from: it was lost.", &runFolder);
  // No run is under way here: space held back for one is left over from a
  // run that was lost or whose end was cut short.
  const wxString reserve = ExpandPath(app::kStateReserveFile);
  if (wxFileExists(reserve)) platform::ReleaseSpace(reserve, kMethod);
  auto* logon = platform::Get<platform::ILogonStart>();
  const bool entry = logon != nullptr && logon->Exists(app::kLogonEntryName);
  if (entry) {
    StartupDecisions::RemoveWorkFolder();
    logon->Remove(app::kLogonEntryName);
  }
  if (lost == 0 && !entry) return;
  wxString message = "The earlier run ended before it saved a state to resume from: it was lost.";
  if (entry) message += " Its log-on entry was removed.";
  // The log the bin folder holds is the lost run's: it goes with its
  // results, this start's lines after it.
  RunLog::Moved moved;
  if (!runFolder.empty()) {
    moved = MoveLogInto(runFolder, kMethod);
    if (!moved.inRunFolder)
      message += wxString::Format("\nThe run's log could not be copied to its folder %s; it stays in %s.", runFolder,
                                  moved.file);
  }
  wxLogWarning("%s: %s", kMethod, message);
  if (!runFolder.empty()) AppendLogTo(moved);
  if (entry || !moved.inRunFolder)
    app::ShowMessageBox(message, wxString::Format("%s Warning", app::kProductName), wxOK | wxICON_WARNING);
}

void StandAloneApp::ReportSecondStart() {
  const wxString message = wxString::Format(
      "%s is already running in this session: its window is brought to the front, and this start ends",
      app::kProductName);
  // A script sees the status alone otherwise, which also stands for a
  // refused command line.
  unattended::ReportBox(message, app::kProductName);
  // No line of this start may wait in a box for a click as the toolkit
  // ends.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  // The running instance's log belongs to its run, and holds lines it has
  // not written out yet: a line from here would land among them out of
  // order. Only a folder that no program works in gets the line.
  if (!StartupDecisions::BenchmarkDirProblem().empty()) return;
  std::unique_ptr<platform::FolderClaim> claim;
  {
    // Who holds the folder is no news here; the line above said it all.
    wxLogNull quiet;
    wxString refusal;
    claim = ClaimBenchmarkFolder(StartupDecisions::BenchmarkDir(), app::kProductName, &refusal);
  }
  if (!claim) return;
  BufferLog log;
  log.PassMessages(false);
  wxLogWarning("%s: %s", "StandAloneApp::ReportSecondStart", message);
  log.FlushToFile(ExpandPath(app::kLogFolder), app::kLogFileName);
}

bool StandAloneApp::OnInit() {
  SetVendorName(app::kMakerName);
  SetAppName(app::kProductName);
  app::InstallImageHandlers();
  windowTitle_ = wxString::Format("%s %s %s", app::kMakerName, app::kProductName, app::kVersion);
  delete wxMessageOutput::Set(new MessageOutputBox);

  instanceLock_ = std::make_unique<platform::InstanceLock>(app::kInstanceName);
  if (instanceLock_->IsAnotherRunning()) {
    if (auto* activator = platform::Get<platform::IWindowActivator>()) activator->BringWindowToFront(windowTitle_);
    ReportSecondStart();
    return false;
  }
  // An empty, undecodable or relative folder would put every file of the
  // run below another folder: refused before anything is written, with
  // what is wrong with it.
  const wxString folderProblem = StartupDecisions::BenchmarkDirProblem();
  if (!folderProblem.empty()) {
    app::ShowMessageBox(folderProblem, wxString::Format("%s Error", app::kProductName), wxOK | wxICON_ERROR);
    return false;
  }
  // Log lines go to the buffer and on to the standard error output, never
  // into dialogs.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  // Another program working in the folder would see its files change
  // under it: nothing here may touch them.
  wxString refusal;
  folderClaim_ = ClaimBenchmarkFolder(StartupDecisions::BenchmarkDir(), app::kProductName, &refusal);
  if (!folderClaim_) {
    app::ShowMessageBox(refusal, wxString::Format("%s Error", app::kProductName), wxOK | wxICON_ERROR);
    return false;
  }
  log_ = new BufferLog;
  log_->SetLogFile(ExpandPath(app::kLogFolder), app::kLogFileName);
  wxLogMessage("%s %s (%s) started", app::kProductName, app::kVersion, app::kBitness);
  // Workload scripts of a run whose program was killed or crashed may still
  // be running: only one instance runs, so they are this folder's leftovers.
  const int leftovers = platform::WorkloadGroups::EndLeftovers(ExpandPath(WORKLOAD_GROUPS_FILE));
  if (leftovers > 0) wxLogWarning("%s: ended %d leftover workload processes", "StandAloneApp::OnInit", leftovers);
  RemoveWriterLeftovers();
  openDialogs_ = std::make_unique<OpenDialogs>();
  terminationSignals_ =
      std::make_unique<platform::TerminationSignals>([this](int signal) { OnTerminationSignal(signal); });
  if (auto* display = platform::Get<platform::IDisplayLoss>()) display->SetLastWords([this] { return OnDisplayLost(); });
  const bool started = StartUp();
  // A signal during a box of a start that then failed: the toolkit ends
  // without a main loop.
  if (!started && terminationSignal_ != 0) gSignalBeforeMainLoop = terminationSignal_;
  return started;
}

int StandAloneApp::FinalStatus(int status) {
  return gSignalBeforeMainLoop != 0 ? 128 + gSignalBeforeMainLoop : status;
}

void StandAloneApp::RemoveWriterLeftovers() {
  RemoveBenchmarkWriterLeftovers(StartupDecisions::BenchmarkDir());
  if (auto* logon = platform::Get<platform::ILogonStart>()) logon->RemoveLeftovers(app::kLogonEntryName);
}

bool StandAloneApp::StartUp() {
  const wxString appPath = GetAppPath();
  if (!appPath.empty() && wxSetWorkingDirectory(appPath))
    wxLogVerbose("%s: application path set to %s", "StandAloneApp::StartUp", appPath);
  wxString multiplier;
  double factor = 1.0;
  if (platform::GetEnvironmentText("BENCHMARK_TIMEOUT_MULT", multiplier) && multiplier.ToCDouble(&factor) && factor != 1.0)
    wxLogVerbose("%s: timeout multiplier set to %.2f", "StandAloneApp::StartUp", factor);

  StartupDecisions::Decision decision = DecideStart();
  // A start without arguments after a run of the command line is the one
  // its log-on entry makes: it ends as that run would have.
  bool endsWithEarlierRun = false;
  if (decision.outcome == StartupDecisions::Outcome::kEndOfRun) {
    // An earlier run whose results are final left only its end to do: it
    // is done first, and this start then does what it was started for, as
    // a start that finds no run does.
    endsWithEarlierRun = RawArguments().size() <= 1 && controller_->GetControllerState()->GetExitApplication();
    if (!FinishEarlierRunEnd()) return false;
    // A signal during the end's box: the earlier run is over, and nothing
    // new begins on the way out.
    if (terminating_) return false;
    decision = DecideStart();
    if (decision.outcome == StartupDecisions::Outcome::kEndOfRun) {
      Fatal(wxString::Format("The state file %s of a run that is over came back after its end",
                             ExpandPath(CONTROLLER_STATE_FILE)),
            false);
      return false;
    }
  }
  switch (decision.outcome) {
    case StartupDecisions::Outcome::kRefused:
      commandLine_.Usage();
      return false;
    case StartupDecisions::Outcome::kFatal:
      Fatal(decision.message, decision.runOver, decision.runFolder);
      return false;
    default:
      break;
  }
  ControllerState& state = *controller_->GetControllerState();
  Aggregation& plan = *controller_->GetAggregation();
  if (!state.GetDebug() && IsCompatibilityMode()) {
    Fatal(wxString::Format("cannot run %s in compatibility mode", app::kProductName));
    return false;
  }

  platform::WorkloadGroups::Begin(ExpandPath(WORKLOAD_GROUPS_FILE));

  frame_ = new StandAloneFrame(plan);
  SetTopWindow(frame_);
  hud_ = new HUD(frame_);
  frame_->SetTitle(windowTitle_);
  frame_->FillFromState(state, plan);

  switch (decision.outcome) {
    case StartupDecisions::Outcome::kResume:
      if (!StartController()) {
        Fatal("Unable to start controller", false);
        return false;
      }
      break;
    case StartupDecisions::Outcome::kRunCommandLine:
      ReportLostRun();
      wxQueueEvent(this, new wxCommandEvent(wxEVT_BUTTON, app::kRunBenchmarkId));
      break;
    default:
      ReportLostRun();
      if (!endsWithEarlierRun) {
        frame_->Show();
        break;
      }
      CallAfter([this] {
        if (frame_ != nullptr) frame_->CloseAll();
        frame_ = nullptr;
        if (hud_) hud_->Close(true);
        ExitMainLoop();
      });
      break;
  }
  return true;
}

StartupDecisions::Decision StandAloneApp::DecideStart() {
  // Each decision starts from a controller of its own: one made after an
  // earlier run's end holds nothing of that run.
  controller_.reset();
  ControllerServices services = ControllerServices::Defaults();
  services.retryPrompt = RetryDialog::Prompts();
  ApplyReconnectWaitFromEnvironment(services.timings);
  controller_ = std::make_unique<Controller>(this, std::move(services));
  controller_->SetVersion(app::kVersion);
  controller_->SetBenchmarkName(app::kProductName);
  std::vector<char*> arguments;
  for (std::string& argument : RawArguments()) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  StartupDecisions decisions(*controller_->GetControllerState(), *controller_->GetAggregation(),
                             *controller_->GetResultsFile(), commandLine_);
  return decisions.Decide(static_cast<int>(RawArguments().size()), arguments.data());
}

bool StandAloneApp::FinishEarlierRunEnd() {
  constexpr char kMethod[] = "StandAloneApp::FinishEarlierRunEnd";
  const ControllerState& state = *controller_->GetControllerState();
  // The error text may be the harness's own.
  wxLogMessage("%s: the earlier run is over: %s", kMethod, ShownInLog(EndOfRunText(), SHOWN_WHOLE));
  if (controller_->GetResultsFile()->GetErrorCode() != 0) StartupDecisions::RemoveWorkFolder();
  const RunLog::Moved log = MoveApplicationLogToResult();
  RestoreHarnessState(ExpandPath(HARNESS_STATE_FILE));
  Cleanup();
  AppendLogTo(log);
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (wxFileExists(stateFile)) {
    // Left, it would make every later start take the same run's end for
    // the next thing to do.
    ReportFatalError(kMethod,
                     wxString::Format("The earlier run is over (%s), but its state file %s cannot be removed. "
                                      "Remove it, or make its folder writable, before the next start.",
                                      EndOfRunText(), stateFile),
                     false);
    return false;
  }
  wxString logNote;
  if (!log.inRunFolder)
    logNote = wxString::Format("The run's log could not be copied to its folder %s; it stays in %s.",
                               state.GetResultsDir(), log.file);
  // As at the end of any run: its results are shown, last, since a signal
  // during a box here leaves nothing of the run undone.
  LaunchResultsViewer(state.GetResultsFileName().GetFullPath(), logNote);
  // Its lines too belong to the earlier run.
  AppendLogTo(log);
  return true;
}

void StandAloneApp::OnTerminationSignal(int signal) {
  constexpr char kMethod[] = "StandAloneApp::OnTerminationSignal";
  if (terminationSignal_ == 0) {
    terminationSignal_ = signal;
    wxLogWarning("%s: ended by signal %d; %s", kMethod, signal, WhatTheNextStartDoes());
  } else {
    wxLogVerbose("%s: signal %d while the program ends", kMethod, signal);
  }
  terminating_ = true;
  app::AnswerBoxesAtOnce();
  // The controller stops before anything waiting below returns to it: a
  // retry offer that ends must not start the retry, a box that ends must
  // not let it save over the state file.
  if (controller_) controller_->Suspend();
  // The error state may be waiting for its batch file.
  platform::EndWaitedProgram();
  if (!ending_)
    ending_ = std::make_unique<OutermostLoopEnding>(
        openDialogs_.get(), [this] { FinishTermination(); }, [this] { PutRunBack(); });
  ending_->Start(128 + terminationSignal_);
}

void StandAloneApp::FinishTermination() {
  EndKeepingTheRun();
  exitCode_ = 128 + terminationSignal_;
  ExitMainLoop();
}

void StandAloneApp::EndKeepingTheRun() {
  // The controller goes first: no state of it may save over the state file
  // while the harness below it goes away.
  startTimer_.reset();
  controller_.reset();
  harness_.reset();
  PutRunBack();
  if (frame_ != nullptr) frame_->CloseAll();
  frame_ = nullptr;
  if (hud_) hud_->Close(true);
}

void StandAloneApp::PutRunBack() {
  constexpr char kMethod[] = "StandAloneApp::PutRunBack";
  if (runPutBack_) return;
  runPutBack_ = true;
  platform::EndWaitedProgram();
  const int ended = platform::WorkloadGroups::EndLeftovers(ExpandPath(WORKLOAD_GROUPS_FILE));
  if (ended > 0) wxLogVerbose("%s: ended %d workload processes", kMethod, ended);
  const wxString harnessState = ExpandPath(HARNESS_STATE_FILE);
  if (!RestoreHarnessState(harnessState) && wxFileExists(harnessState))
    wxLogError("%s: unable to put back the files of %s", kMethod, harnessState);
  // The state file holds the run as it stood at its last save: marked as
  // expecting a restart, the next start takes the run up from there.
  KeepStateForResume(kMethod);
  // The log in the bin folder is a run's, which the next start ends or
  // takes up: a start without a run leaves none there for a later run to
  // set aside.
  if (log_ != nullptr && IsRunKept()) log_->FlushToFile(ExpandPath(app::kLogFolder), app::kLogFileName);
}

bool StandAloneApp::IsRunKept() const {
  if (wxFileExists(ExpandPath(CONTROLLER_STATE_FILE))) return true;
  auto* logon = platform::Get<platform::ILogonStart>();
  return logon != nullptr && logon->Exists(app::kLogonEntryName);
}

wxString StandAloneApp::WhatTheNextStartDoes() const {
  if (wxFileExists(ExpandPath(CONTROLLER_STATE_FILE))) {
    const ControllerState* state = controller_ ? controller_->GetControllerState() : nullptr;
    if (state != nullptr && state->GetCompletedRun()) return "the run's end is finished at the next start";
    return "a run under way resumes at the next start";
  }
  if (IsRunKept())
    return "the run under way had saved no state to resume from: the next start records it as lost";
  if (controller_ && controller_->GetControllerState()->GetCompletedRun()) return "the run had ended";
  return "no run was under way";
}

int StandAloneApp::OnDisplayLost() {
  constexpr char kMethod[] = "StandAloneApp::OnDisplayLost";
  // A shutdown or a log-out often ends the display and signals the program
  // at once: a signal not handed over yet still decides the status.
  if (terminationSignal_ == 0 && terminationSignals_) {
    terminationSignal_ = terminationSignals_->TakePending();
    if (terminationSignal_ != 0)
      wxLogWarning("%s: ended by signal %d; %s", kMethod, terminationSignal_, WhatTheNextStartDoes());
  }
  wxLogWarning("%s: the display closed; %s", kMethod, WhatTheNextStartDoes());
  PutRunBack();
  return terminationSignal_ != 0 ? 128 + terminationSignal_ : 1;
}

bool StandAloneApp::KeepStateForResume(const char* method) {
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (!wxFileExists(stateFile)) return false;
  ControllerState saved;
  if (!saved.Read(stateFile, true)) {
    wxLogError("%s: unable to read %s", method, stateFile);
    return false;
  }
  if (saved.GetResume()) return true;
  saved.SetResume(true);
  if (saved.Save(stateFile)) return true;
  // A full disk: the space held for this moment makes room for the state.
  const wxString reserve = ExpandPath(app::kStateReserveFile);
  if (wxFileExists(reserve) && platform::ReleaseSpace(reserve, method) && saved.Save(stateFile)) {
    wxLogWarning("%s: saved %s in the space reserved for it", method, stateFile);
    return true;
  }
  wxLogError("%s: unable to save %s", method, stateFile);
  return false;
}

void StandAloneApp::OnQuit(wxCommandEvent&) {
  // Ctrl+Q, or an exit click queued before the run began: leaving now would
  // drop the run and its resume.
  if (frame_ && frame_->IsRunUnderWay()) {
    wxLogWarning("%s: refused while a run is under way; the tray icon's Stop ends the run", "StandAloneApp::OnQuit");
    return;
  }
  harness_.reset();
  // A quit between the decrypt and encrypt steps must not leave plain
  // workload files behind once their record is gone.
  RestoreHarnessState(ExpandPath(HARNESS_STATE_FILE));
  Cleanup();
  if (frame_ != nullptr) frame_->CloseAll();
  frame_ = nullptr;
  if (hud_) hud_->Close(true);
}

int StandAloneApp::OnExit() {
  // From here on the objects the last words use go away.
  if (auto* display = platform::Get<platform::IDisplayLoss>()) display->SetLastWords(nullptr);
  ending_.reset();
  controller_.reset();
  harness_.reset();
  startTimer_.reset();
  folderClaim_.reset();
  instanceLock_.reset();
  terminationSignals_.reset();
  openDialogs_.reset();
  if (log_ != nullptr) {
    delete log_;
    log_ = nullptr;
  }
  return wxApp::OnExit();
}
