#pragma once

#include <wx/dialog.h>

// The fixed-size About box: the version line, the maker's notice and a
// picture from the benchmark's images. It grows beyond its size only where
// its texts need more, under a large font or display scale.
class AboutDialog : public wxDialog {
 public:
  AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
};
