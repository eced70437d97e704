#include "controller/ui/wxStaticTextClipped.h"

wxStaticTextClipped::wxStaticTextClipped(wxWindow* parent, wxWindowID id, const wxString& label,
                                         const wxPoint& position, const wxSize& size, long style,
                                         const wxString& name)
    : wxStaticText(parent, id, wxString(), position, size, style, name) {
  SetLabel(label);
}

void wxStaticTextClipped::SetLabel(const wxString& label) {
  full_ = label;
  const int room = GetParent()->GetSize().GetWidth() - GetPosition().x - 8;
  // The longest start of the text that fits; searched by halves, since a
  // long text measured once per removed character would stall the window.
  size_t fits = 0;
  size_t tooLong = label.length();
  if (GetTextExtent(label).GetWidth() <= room) {
    fits = label.length();
  } else {
    while (tooLong - fits > 1) {
      const size_t middle = fits + (tooLong - fits) / 2;
      if (GetTextExtent(label.Left(middle)).GetWidth() <= room)
        fits = middle;
      else
        tooLong = middle;
    }
  }
  // Shown as it is: an "&" in a project or scenario name marks no mnemonic.
  wxStaticText::SetLabel(EscapeMnemonics(label.Left(fits)));
}
