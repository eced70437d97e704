#include "standalone/wxStaticTextTransparent.h"

#include <wx/dcclient.h>

#include "standalone/wxImagePanel.h"

wxBEGIN_EVENT_TABLE(wxStaticTextTransparent, wxStaticText)
  EVT_PAINT(wxStaticTextTransparent::OnPaint)
  EVT_LEFT_UP(wxStaticTextTransparent::OnLeftUp)
wxEND_EVENT_TABLE()

wxStaticTextTransparent::wxStaticTextTransparent(wxWindow* parent, wxWindowID id, const wxString& label,
                                                 const wxPoint& position, const wxSize& size, long style,
                                                 const wxString& name)
    : wxStaticText(parent, id, label, position, size, style, name), parent_(parent) {}

int wxStaticTextTransparent::GetTextX() const {
  if ((GetWindowStyleFlag() & wxALIGN_RIGHT) == 0) return 0;
  int width = 0;
  int height = 0;
  const wxFont font = GetFont();
  GetTextExtent(GetLabel(), &width, &height, nullptr, nullptr, &font);
  return GetSize().GetWidth() - width;
}

void wxStaticTextTransparent::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  auto* imageParent = dynamic_cast<wxImagePanel*>(parent_);
  if (imageParent != nullptr && imageParent->HasBitmap()) {
    const wxBitmap piece = imageParent->GetSubBitmap(wxRect(GetPosition(), GetSize()));
    if (piece.IsOk()) dc.DrawBitmap(piece, 0, 0, false);
  }
  dc.SetTextForeground(GetForegroundColour());
  dc.SetFont(GetFont());
  dc.DrawText(GetLabel(), GetTextX(), 0);
}

void wxStaticTextTransparent::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (parent_ != nullptr) wxPostEvent(parent_, event);
}
