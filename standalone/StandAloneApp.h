#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "controller/ui/HUD.h"
#include "standalone/CommandLine.h"
#include "standalone/RunLog.h"
#include "standalone/StandAloneFrame.h"
#include "standalone/StartupDecisions.h"

class BufferLog;
class Controller;
class OpenDialogs;
class OutermostLoopEnding;
class ControllerDoneEvent;
class Harness;
class StateChangedEvent;
class StatusEvent;
namespace platform {
class FolderClaim;
class InstanceLock;
class TerminationSignals;
}

// The benchmark program's application object: starts up (single instance,
// log, controller, plan, resumption after a reboot, command line), wires a
// controller and a harness for each run, shows the run's progress, and ends
// a run (result browser, clean-up, log moved to the results). Main thread
// only.
class StandAloneApp : public wxApp {
 public:
  StandAloneApp();
  ~StandAloneApp() override;

  // The program's arguments as the system gave them (UTF-8); set by main
  // before the toolkit starts.
  static void SetRawArguments(int argc, char** argv);

  bool OnInit() override;
  // The main loop's status, or the failure status the run's end set, or
  // 128 + the number of a termination signal that ended the program.
  int OnRun() override;
  int OnExit() override;

  // Restores a leftover harness state, removes the log-on entry and the
  // state files (only when `runOver`: otherwise the run stays resumable),
  // writes the log out, then shows `message` in an error box.
  // When `runFolder` is given, the log goes into that folder of the run
  // that is over (or stays in the bin folder under the run's name, which
  // the box names).
  void ReportFatalError(const wxString& method, const wxString& message, bool runOver = true,
                        const wxString& runFolder = wxString());
  // Removes the log-on entry and the state files; a harness state file that
  // fails its check stays, since it alone knows which files to put back.
  void Cleanup();
  bool RestoreHarnessState(const wxString& fileName);
  // Compatibility layers exist only on the original platform.
  bool IsCompatibilityMode() { return false; }
  wxString GetAppPath();
  wxString GetExecutableFullPath();

  void OnQuit(wxCommandEvent& event);
  void OnStart(wxCommandEvent& event);
  bool StartController();
  bool CreateBenchmark();
  void InitHUD();
  void OnControllerStart(wxTimerEvent& event);
  void OnStop(wxCommandEvent& event);
  void OnStatusEvent(StatusEvent& event);
  void OnStateChanged(StateChangedEvent& event);
  void OnControllerDone(ControllerDoneEvent& event);
  // The machine refused a reboot or power-off that the run waits for: the
  // run is put aside for the restart by hand (state, log-on entry and
  // protected files as for a signal), the person is told, and the program
  // ends with status 1.
  void OnMachineRefused(wxCommandEvent& event);
  // `endNote`, when given, is added to the end-of-run text and shown in a
  // box even when the browser starts.
  void LaunchResultsViewer(const wxString& resultsFileName, const wxString& endNote = wxString());
  void LaunchSystemConfig();
  // Writes the log out and moves it into the run's folder, or keeps it in
  // the bin folder under a name of the run when it cannot be copied there.
  RunLog::Moved MoveApplicationLogToResult();
  // Writes the log out and moves it into `runFolder` (RunLog::MoveIntoRunFolder).
  RunLog::Moved MoveLogInto(const wxString& runFolder, const char* caller);
  // Writes the lines logged since then to the end of the log that moved.
  void AppendLogTo(const RunLog::Moved& log);
  void OnAbout(wxCommandEvent& event);
  void OnResultsButton(wxCommandEvent& event);
  void OnSystemConfigButton(wxCommandEvent& event);

  // How the run of the results file object ended: "Test completed." for a
  // run without an error, else its error code and text.
  wxString EndOfRunText() const;
  static wxString EndOfRunText(int32_t errorCode, const wxString& errorMessage);

  // The texts the tray tooltip shows for a controller state id.
  static wxString StateText(uint32_t stateId);
  // The scenario line: the name, and " (n retry|retries)" while retrying.
  static wxString ScenarioText(const wxString& scenario, int retryCount);

  // The process's status once the toolkit has ended with `status`: 128 +
  // the number of a termination signal that ended a start before its main
  // loop ran, else `status`.
  static int FinalStatus(int status);

 private:
  void Fatal(const wxString& message, bool runOver = true, const wxString& runFolder = wxString()) {
    ReportFatalError("StandAloneApp::OnInit", message, runOver, runFolder);
  }
  // A termination signal (platform::TerminationSignals), wherever it
  // arrives (the signal pipe is watched by every event loop, a dialog's own
  // too): the controller stops where it stands, open dialogs and boxes end,
  // and the program ends from its outermost loop (OutermostLoopEnding,
  // FinishTermination); the next start resumes the run as after a reboot.
  void OnTerminationSignal(int signal);
  // Acts on a termination signal that arrived but that no event loop has
  // handed over yet; true when there was one: the program is ending, its
  // controller may be gone already, and the caller returns at once.
  bool TakePendingSignal();
  // Marks the state file of the run's last good save as expecting a
  // restart, so that the next start resumes from there; on a full disk the
  // space reserved for this is given up for it. False (logged in
  // `method`'s name) when there is no such state or it cannot be marked.
  bool KeepStateForResume(const char* method);
  // From the outermost loop: ends what was started for the run, puts the
  // run back and ends the program with 128 + the signal's number.
  void FinishTermination();
  // Frees the controller and harness (the controller first), puts the run
  // back (PutRunBack) and closes the windows; from the outermost loop only.
  void EndKeepingTheRun();
  // The run under way as the next start takes it up: the scripts' groups
  // ended, the protected files back in their encrypted form, the state
  // file marked as expecting a restart (the log-on entry stays), the log
  // written out. Touches no window and frees nothing, so it may run from
  // anywhere; once per process.
  void PutRunBack();
  // A run is kept for the next start: its state file or its log-on entry
  // is there.
  bool IsRunKept() const;
  // What the next start does with the run of this program, for the line
  // that tells why the program ends.
  wxString WhatTheNextStartDoes() const;
  // The display was lost: the toolkit ends the process right after this.
  // The run is put back first; the status to end with is returned.
  int OnDisplayLost();
  // A log-on entry left by a run that has nothing to resume goes, and the
  // user learns that the run was lost.
  void ReportLostRun();
  // A start that ends because another instance runs in this session says
  // why: on the standard error output, and in its benchmark folder's log
  // when no program works in that folder.
  static void ReportSecondStart();
  // Why a harness state file stays after its files were to be put back,
  // as the box tells it: it fails its check, it lists files not put back
  // yet, or only its removal failed.
  static wxString WhyHarnessStateStays(const wxString& harnessState);
  bool StartUp();
  // Makes a controller for this start and decides from the files and the
  // command line what the start does.
  StartupDecisions::Decision DecideStart();
  // The end of an earlier run whose results are final and whose end was
  // cut short: its log goes into its folder, its state files, log-on entry
  // and reserve go, and its results are shown. False (told in a box) when
  // its state file cannot be removed.
  bool FinishEarlierRunEnd();
  // Removes the temporary files that writers of this program's files left
  // when they were killed before they finished.
  void RemoveWriterLeftovers();
  void ShowMainWindow();
  // The end of a program whose run could not save its state or results
  // file: the run stays as it was at its last good save, for the next
  // start once the cause is mended. When not even its state can be kept
  // for that, the results file records the run as lost and why, where it
  // can be written, and the run is over.
  void EndAfterFailedSave(const wxString& file);
  // Saves the run's results as final with an error that says `file` could
  // not be saved and `why` nothing can resume the run; false when they
  // cannot be saved.
  bool RecordRunLostToFailedSave(const wxString& file, const wxString& why);
  // In unattended mode, ends a command-line run's program with status 1
  // after a fatal error that would leave it waiting in its main window.
  void EndUnattendedRunAfterFatalError();

  CommandLine commandLine_;
  std::unique_ptr<platform::InstanceLock> instanceLock_;
  std::unique_ptr<platform::FolderClaim> folderClaim_;
  std::unique_ptr<platform::TerminationSignals> terminationSignals_;
  std::unique_ptr<OpenDialogs> openDialogs_;
  // Ends the program once a termination signal came.
  std::unique_ptr<OutermostLoopEnding> ending_;
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<Harness> harness_;
  wxWeakRef<StandAloneFrame> frame_;
  wxWeakRef<HUD> hud_;
  std::unique_ptr<wxTimer> startTimer_;
  BufferLog* log_ = nullptr;
  wxString windowTitle_;
  int exitCode_ = 0;
  // Why the run just ended before it started; told when its end is handled.
  wxString startFailure_;
  // Why the harness server's host gives no address to connect to; the run
  // then ends at its start without connecting anywhere.
  wxString harnessAddressProblem_;
  bool terminating_ = false;  // a termination signal is being handled
  int terminationSignal_ = 0;  // the first one's number
  bool runPutBack_ = false;
};

wxDECLARE_APP(StandAloneApp);
