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
class ServerMessage;

// The harness server: one window with the log, a harness, and a listening
// channel end through which one remote controller drives the harness.
class ServerApp : public wxApp {
 public:
  ServerApp();
  ~ServerApp() override;

  bool OnInit() override;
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
  // SIGTERM or SIGHUP: the harness halts its action (its scripts end), the
  // protected files go back to their encrypted form, and the program ends.
  void OnTerminationSignal(int signal);
  // The machine refused a reboot or power-off that a controller asked for:
  // the person at this machine is told; the server goes on serving.
  void OnMachineRefused(wxCommandEvent& event);
  // Takes the program's switches; nothing else is read from its arguments.
  void ReadArguments();

  std::unique_ptr<platform::InstanceLock> instance_;
  std::unique_ptr<platform::FolderClaim> folderClaim_;
  std::unique_ptr<platform::TerminationSignals> terminationSignals_;
  std::unique_ptr<Harness> harness_;
  ServerMessage* channel_ = nullptr;  // owned by the harness
  NetLog* netLog_ = nullptr;          // in the log chain while it exists
  wxString listenHost_;
  unsigned short listenPort_;
  // Whether the controller may switch debug mode (no signature checks) on;
  // only a switch given on this machine allows it.
  bool allowDebug_ = false;
};
