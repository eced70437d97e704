#pragma once

#include <wx/stattext.h>

// A label that paints the piece of its image-panel parent's picture behind
// its text, then the text (left-aligned, or right-aligned with wxALIGN_RIGHT).
// A left click is also posted to the parent, unchanged. Main thread only.
class wxStaticTextTransparent : public wxStaticText {
 public:
  wxStaticTextTransparent(wxWindow* parent, wxWindowID id, const wxString& label,
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = 0, const wxString& name = wxStaticTextNameStr);

  // Where the text starts in the label's own coordinates.
  int GetTextX() const;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftUp(wxMouseEvent& event);

  wxWindow* parent_;

  wxDECLARE_EVENT_TABLE();
};
