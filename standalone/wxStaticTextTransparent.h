#pragma once

#include <wx/control.h>

// A label that paints the piece of its image-panel parent's picture behind
// its text, then the text (left-aligned, or right-aligned with wxALIGN_RIGHT).
// The text is drawn as it is: "&" marks no mnemonic. A left click is also
// posted to the parent, unchanged. It is a window of its own drawing, since
// the toolkit's native label gets no paint or mouse events on every
// platform. Main thread only.
class wxStaticTextTransparent : public wxControl {
 public:
  wxStaticTextTransparent(wxWindow* parent, wxWindowID id, const wxString& label,
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = 0, const wxString& name = "staticText");

  // Where the text starts in the label's own coordinates.
  int GetTextX() const;
  bool AcceptsFocus() const override { return false; }
  bool HasTransparentBackground() override { return true; }

 protected:
  wxSize DoGetBestClientSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftUp(wxMouseEvent& event);

  wxWindow* parent_;

  wxDECLARE_EVENT_TABLE();
};
