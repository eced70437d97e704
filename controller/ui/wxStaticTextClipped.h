#pragma once

#include <wx/stattext.h>

// A text label that shows as much of its text as fits between its left edge
// and 8 pixels before its parent's right edge, cut at the end; GetLabel
// still gives the whole text. The text is shown literally, "&" included.
class wxStaticTextClipped : public wxStaticText {
 public:
  wxStaticTextClipped(wxWindow* parent, wxWindowID id, const wxString& label,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = 0, const wxString& name = wxStaticTextNameStr);

  void SetLabel(const wxString& label) override;
  wxString GetLabel() const override { return full_; }
  // What the label shows.
  wxString GetShownText() const { return RemoveMnemonics(wxStaticText::GetLabel()); }

 private:
  wxString full_;
};
