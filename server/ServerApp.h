#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/string.h>

#include "platform/FolderClaim.h"
#include "platform/InstanceLock.h"
#include "platform/TerminationSignals.h"

class Harness;
class NetLog;
class OpenDialogs;
class OutermostLoopEnding;
class ServerMessage;

// The harness server: one window with the log, a harness, and a listening
// channel end through which one remote controller drives the harness.
class ServerApp : public wxApp {
 public:
  ServerApp();
  ~ServerApp() override;

  bool OnInit() override;
  // The main loop's status, or 128 + the number of the termination signal
  // that ended the server.
  int OnRun() override;
  int OnExit() override;

  // The folder of the running program, found from the first command-line
  // argument; "" when it cannot be found.
  wxString GetAppPath();
  // Puts back the files a leftover harness state file lists and removes
  // it; true when there was none.
  bool CleanHarnessState(const wxString& path);

  // Where to listen; the program listens on every local IPv4 address on
  // the harness server port.
  void SetListenAddress(const wxString& host, unsigned short port);

 private:
  wxString MakeAppTitle() const;
  // A termination signal (platform::TerminationSignals), wherever it
  // arrives (every event loop watches the signal pipe, a box's own too):
  // open boxes end first, then the server ends from its outermost loop
  // (OutermostLoopEnding, FinishTermination).
  void OnTerminationSignal(int signal);
  // From the outermost loop: frees the harness (which halts the request
  // under way), puts the run back, closes the window and ends the main
  // loop.
  void FinishTermination();
  // What a remote run left on this machine, as its next start would find
  // it: every process of its scripts ended, the protected files back in
  // their encrypted form and the harness state file removed; the request
  // under way ends with the harness or the process. Touches no window and
  // frees nothing, so it may run from anywhere; once per process.
  void PutRunBack();
  // The display was lost (a log-out): the toolkit ends the process right
  // after this. The run is put back first; the status to end with is
  // returned.
  int OnDisplayLost();
  // The machine refused a reboot or power-off that a controller asked for:
  // the person at this machine is told; the server goes on serving.
  void OnMachineRefused(wxCommandEvent& event);
  // Takes the program's switches; nothing else is read from its arguments.
  void ReadArguments();

  std::unique_ptr<platform::InstanceLock> instance_;
  std::unique_ptr<platform::FolderClaim> folderClaim_;
  std::unique_ptr<platform::TerminationSignals> terminationSignals_;
  std::unique_ptr<OpenDialogs> openDialogs_;
  // The first termination signal; 0 while none came.
  int terminationSignal_ = 0;
  std::unique_ptr<OutermostLoopEnding> ending_;
  bool runPutBack_ = false;
  std::unique_ptr<Harness> harness_;
  ServerMessage* channel_ = nullptr;  // owned by the harness
  NetLog* netLog_ = nullptr;          // in the log chain while it exists
  wxString listenHost_;
  unsigned short listenPort_;
  // Whether the controller may switch debug mode (no signature checks) on;
  // only a switch given on this machine allows it.
  bool allowDebug_ = false;
};
