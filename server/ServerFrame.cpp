#include "server/ServerFrame.h"

#include <wx/datetime.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "server/MessageBoxSink.h"
#include "server/ServerProduct.h"

namespace {

// Puts the time stamp in front of a line exactly as the time-stamp format
// says: the toolkit would add ": " after it.
class StampedLineFormatter : public wxLogFormatter {
 protected:
  wxString FormatTimeMS(wxLongLong_t msec) const override {
    const wxString& format = wxLog::GetTimestamp();
    if (format.empty()) return wxString();
    return wxDateTime(wxLongLong(msec)).Format(format);
  }
};

}  // namespace

ServerFrame::ServerFrame(wxWindow* parent, wxWindowID id)
    : wxFrame(parent, id, SERVER_PRODUCT, wxDefaultPosition, wxSize(600, 400), wxDEFAULT_FRAME_STYLE,
              "frame") {
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);

  auto* fileMenu = new wxMenu;
  fileMenu->Append(wxID_ABOUT, "&About\tCtrl-A", "About ServerFrame");
  fileMenu->AppendSeparator();
  fileMenu->Append(wxID_EXIT, "E&xit\tCtrl-W", "Quit ServerFrame");
  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, "&File");
  SetMenuBar(menuBar);

  text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
  log_ = new wxLogTextCtrl(text_);
  delete log_->SetFormatter(new StampedLineFormatter);
  wxLog::SetTimestamp(SERVER_LOG_TIMESTAMP);
  previousLog_ = wxLog::SetActiveTarget(log_);

  // The toolkit's first show under a window manager would lay the window
  // out at a width of two pixels while it waits for the frame's
  // decorations, too narrow for the menu bar, and Gtk complains about it at
  // every start: the window is shown at once, at its own size.
  m_deferShow = false;
  Bind(wxEVT_MENU, &ServerFrame::OnQuit, this, wxID_EXIT);
  Bind(wxEVT_MENU, &ServerFrame::OnAbout, this, wxID_ABOUT);
}

ServerFrame::~ServerFrame() { DetachLogTarget(); }

void ServerFrame::DetachLogTarget() {
  if (log_ == nullptr) return;
  // Lines logged after the text control is gone must not reach it: take the
  // target out of the chain wherever it sits.
  wxLog* active = wxLog::GetActiveTarget();
  if (active == log_) {
    wxLog::SetActiveTarget(previousLog_);
  } else {
    for (auto* chain = dynamic_cast<wxLogChain*>(active); chain != nullptr;
         chain = dynamic_cast<wxLogChain*>(chain->GetOldLog())) {
      if (chain->GetOldLog() == log_) {
        chain->DetachOldLog();
        break;
      }
    }
  }
  delete log_;
  log_ = nullptr;
}

void ServerFrame::ShowListenAddress(const wxIPV4address& address) {
  // Lines logged while the server started (the harness's warning that it
  // hears no suspend notices, say) follow it.
  const wxString earlier = text_->GetValue();
  text_->Clear();
  wxLogMessage("%s: listening on %s port %u", "ServerFrame::ShowListenAddress", address.IPAddress(),
               static_cast<unsigned>(address.Service()));
  text_->AppendText(earlier);
}

void ServerFrame::OnQuit(wxCommandEvent& /*event*/) { Close(true); }

void ServerFrame::OnAbout(wxCommandEvent& /*event*/) {
  const wxString text = wxString::Format("%s Server", BENCHMARK_PRODUCT);
  ShowMessageBox(text, text, wxOK | wxICON_INFORMATION, this);
}
