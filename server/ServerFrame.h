#pragma once

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/socket.h>
#include <wx/textctrl.h>

// The harness server's window: a File menu and the server's log. While it
// exists, its text-control log target is the active one (or sits below the
// forwarding target that the application puts in front of it); when the
// window goes, that target leaves the log chain with it.
class ServerFrame : public wxFrame {
 public:
  explicit ServerFrame(wxWindow* parent = nullptr, wxWindowID id = wxID_ANY);
  ~ServerFrame() override;

  // Logs where the server listens: the window's first line, ahead of lines
  // logged before it, so that whoever sets up a controller can read the
  // address and port off the screen.
  void ShowListenAddress(const wxIPV4address& address);

  void OnQuit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);

  wxTextCtrl* GetLogControl() const { return text_; }
  wxLog* GetLogTarget() const { return log_; }

  // Takes the window's log target out of the log chain and deletes it;
  // lines from then on go where they went before the window existed. The
  // window does it itself when it goes, but a window that outlives the log
  // chain (the toolkit deletes the active target before the windows left
  // at its clean-up) must do it before.
  void DetachLogTarget();

 private:

  wxTextCtrl* text_ = nullptr;
  wxLogTextCtrl* log_ = nullptr;
  // Active again when the window goes while its own target is the active
  // one; not owned.
  wxLog* previousLog_ = nullptr;
};
