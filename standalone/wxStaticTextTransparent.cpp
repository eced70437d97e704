#include "standalone/wxStaticTextTransparent.h"

#include <wx/dcclient.h>

#include "standalone/wxImagePanel.h"

wxBEGIN_EVENT_TABLE(wxStaticTextTransparent, wxControl)
  EVT_PAINT(wxStaticTextTransparent::OnPaint)
  EVT_LEFT_UP(wxStaticTextTransparent::OnLeftUp)
wxEND_EVENT_TABLE()

wxStaticTextTransparent::wxStaticTextTransparent(wxWindow* parent, wxWindowID id, const wxString& label,
                                                 const wxPoint& position, const wxSize& size, long style,
                                                 const wxString& name)
    : parent_(parent) {
  // Everything is painted here; the toolkit must not clear it first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, name);
  SetLabel(label);
  // A default size follows the text, and so its font when that changes.
  SetInitialSize(size);
}

wxSize wxStaticTextTransparent::DoGetBestClientSize() const {
  int width = 0;
  int height = 0;
  const wxFont font = GetFont();
  GetTextExtent(GetLabel(), &width, &height, nullptr, nullptr, &font);
  return wxSize(width, height);
}

int wxStaticTextTransparent::GetTextX() const {
  if ((GetWindowStyleFlag() & wxALIGN_RIGHT) == 0) return 0;
  return GetClientSize().GetWidth() - DoGetBestClientSize().GetWidth();
}

void wxStaticTextTransparent::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  auto* imageParent = dynamic_cast<wxImagePanel*>(parent_);
  wxBitmap piece;
  if (imageParent != nullptr && imageParent->HasBitmap())
    piece = imageParent->GetSubBitmap(wxRect(GetPosition(), GetSize()));
  // Outside the parent's picture (or without one) the parent's colour is
  // behind the text, never what the screen held before.
  dc.SetBackground(wxBrush(parent_ != nullptr ? parent_->GetBackgroundColour() : GetBackgroundColour()));
  dc.Clear();
  if (piece.IsOk()) dc.DrawBitmap(piece, 0, 0, false);
  dc.SetTextForeground(GetForegroundColour());
  dc.SetFont(GetFont());
  dc.DrawText(GetLabel(), GetTextX(), 0);
}

void wxStaticTextTransparent::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (parent_ != nullptr) wxPostEvent(parent_, event);
}
