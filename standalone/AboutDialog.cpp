#include "standalone/AboutDialog.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/Utils.h"
#include "standalone/AppConstants.h"
#include "standalone/AppIcons.h"
#include "standalone/wxImagePanel.h"

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog") {
  app::InstallImageHandlers();
  const wxSize fixed(550, 560);
  SetSizeHints(fixed, fixed);
  SetSize(fixed);
  SetBackgroundColour(wxColour(255, 255, 255));
  SetForegroundColour(wxColour(255, 255, 255));
  SetIcon(app::LoadAppIcon("TOVIX_ICON"));

  auto* picture = new wxImagePanel(this, wxID_ANY, ExpandPath("%BENCHMARK_DIR%/Images") + "/TovixMembers.png",
                                   wxDefaultPosition, wxSize(536, 260), wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  auto* version = new wxStaticText(this, wxID_ANY, wxString::Format("Version %s (%s bit)", app::kVersion, app::kBitness),
                                   wxDefaultPosition, wxSize(536, 15),
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
  auto* notice = new wxStaticText(this, wxID_ANY, wxString::Format("Copyright (C) 2012 %s. All rights reserved.",
                                                                   app::kMakerName),
                                  wxDefaultPosition, wxSize(536, 15),
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
  version->SetForegroundColour(*wxBLACK);
  notice->SetForegroundColour(*wxBLACK);

  auto* box = new wxBoxSizer(wxVERTICAL);
  auto* versionRow = new wxBoxSizer(wxHORIZONTAL);
  versionRow->Add(version, 1, wxALL | wxEXPAND, 2);
  box->Add(versionRow, 0, wxEXPAND);
  auto* noticeRow = new wxBoxSizer(wxHORIZONTAL);
  noticeRow->Add(notice, 1, wxALL | wxEXPAND, 2);
  box->Add(noticeRow, 0, wxEXPAND);
  box->AddSpacer(50);
  auto* pictureBox = new wxBoxSizer(wxVERTICAL);
  pictureBox->Add(picture, 1, wxALL | wxEXPAND, 5);
  box->Add(pictureBox, 1, wxEXPAND);
  // A way out of its own: without a window manager the dialog has no close
  // box, and a keyboard user has Escape and this button.
  auto* close = new wxButton(this, wxID_CLOSE, "Close", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "button");
  close->SetForegroundColour(*wxBLACK);
  close->SetDefault();
  SetEscapeId(wxID_CLOSE);
  box->Add(close, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  SetSizer(box);
  box->SetSizeHints(this);
  SetSizeHints(fixed, fixed);
  SetSize(fixed);
  close->SetFocus();
}
