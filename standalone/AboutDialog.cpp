#include "standalone/AboutDialog.h"

#include <algorithm>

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
  // The two lines are as high as their font needs, and as wide as the
  // picture or their text, whichever is wider: a larger font or display
  // scale must not cut them.
  const auto line = [this](const wxString& text) {
    auto* label = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
    const wxSize needed = label->GetBestSize();
    label->SetMinSize(wxSize(std::max(536, needed.GetWidth()), needed.GetHeight()));
    label->SetForegroundColour(*wxBLACK);
    return label;
  };
  auto* version = line(wxString::Format("Version %s (%s bit)", app::kVersion, app::kBitness));
  auto* notice = line(wxString::Format("Copyright (C) 2012 %s. All rights reserved.", app::kMakerName));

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
  wxSizerItem* pictureRow = box->Add(pictureBox, 1, wxEXPAND);
  // A way out of its own: without a window manager the dialog has no close
  // box, and a keyboard user has Escape and this button.
  auto* close = new wxButton(this, wxID_CLOSE, "Close", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "button");
  close->SetForegroundColour(*wxBLACK);
  close->SetDefault();
  SetEscapeId(wxID_CLOSE);
  box->Add(close, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  SetSizer(box);
  // The fixed size is let go while the box says what its texts need.
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  box->SetSizeHints(this);
  // The fixed size, or larger where the texts need more; the picture keeps
  // its place in the middle of a wider box.
  const wxSize least = GetMinSize();
  const wxSize shown(std::max(fixed.GetWidth(), least.GetWidth()), std::max(fixed.GetHeight(), least.GetHeight()));
  const int spare = shown.GetWidth() - fixed.GetWidth();
  if (spare > 0) {
    pictureRow->SetFlag(wxEXPAND | wxLEFT);
    pictureRow->SetBorder(spare / 2);
  }
  SetSizeHints(shown, shown);
  SetSize(shown);
  Layout();
  close->SetFocus();
}
