/*
 * Loads a PNG into a bitmap that the panel paints at its top-left corner, can enlarge that bitmap,
 * and hands out clipped pieces of it. A child panel without a picture uses those pieces to paint,
 * and then keep, the part of its parent that it covers. Mouse events are reposted to the parent,
 * shifted into the parent's coordinates.
 */
#include "standalone/wxImagePanel.h"

#include <cmath>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>

#include "common/FileSizeLimits.h"

wxBEGIN_EVENT_TABLE(wxImagePanel, wxPanel)
  EVT_PAINT(wxImagePanel::OnPaint)
  EVT_MOUSE_EVENTS(wxImagePanel::OnMouse)
wxEND_EVENT_TABLE()

wxImagePanel::wxImagePanel(wxWindow* parent, wxWindowID id, const wxString& imageFile, const wxPoint& position,
                           const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, position, size, style, name), parent_(parent) {
  // An empty name or a missing file leaves the panel without a picture, before any check is run.
  if (imageFile.empty() || !wxFileExists(imageFile)) return;
  // A file refused by CheckPictureFile also leaves the panel without a picture.
  if (!CheckPictureFile("wxImagePanel::wxImagePanel", imageFile)) return;
  // A broken file leaves the panel without a picture, and says nothing.
  wxLogNull quiet;
  wxImage image;
  // Only PNG is decoded, so a file in any other format fails here.
  if (!image.LoadFile(imageFile, wxBITMAP_TYPE_PNG)) return;
  auto bitmap = std::make_unique<wxBitmap>(image);
  // The bitmap is kept only once it is valid, so HasBitmap never reports an unusable one.
  if (bitmap->IsOk()) bitmap_ = std::move(bitmap);
}

void wxImagePanel::ScalePicture(double factor) {
  // Written as `!(factor > 1.0)` so that NaN is rejected too.
  if (!bitmap_ || !(factor > 1.0)) return;
  const wxImage image = Enlarged(bitmap_->ConvertToImage(), factor);
  if (image.IsOk()) bitmap_ = std::make_unique<wxBitmap>(image);
}

wxImage wxImagePanel::Enlarged(const wxImage& image, double factor) {
  if (!image.IsOk() || !(factor > 1.0)) return image;
  // The new size is rounded, not truncated: 33 x 20 at 1.5 gives 49.5 x 30, which becomes 50 x 30.
  return image.Scale(static_cast<int>(std::lround(image.GetWidth() * factor)),
                     static_cast<int>(std::lround(image.GetHeight() * factor)), wxIMAGE_QUALITY_HIGH);
}

wxSize wxImagePanel::GetBitmapSize() const { return bitmap_ ? bitmap_->GetSize() : wxSize(0, 0); }

wxBitmap wxImagePanel::GetSubBitmap(const wxRect& rect) const {
  if (!bitmap_) return wxBitmap();
  // Clips the rectangle to the bitmap: (-10, 5, 30, 20) on a 100 x 100 bitmap becomes (0, 5, 20,
  // 20).
  const wxRect clipped = rect.Intersect(wxRect(wxPoint(0, 0), bitmap_->GetSize()));
  if (clipped.IsEmpty()) return wxBitmap();
  return bitmap_->GetSubBitmap(clipped);
}

void wxImagePanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (bitmap_) {
    dc.DrawBitmap(*bitmap_, 0, 0, false);
    return;
  }
  auto* imageParent = dynamic_cast<wxImagePanel*>(parent_);
  if (imageParent == nullptr || !imageParent->HasBitmap()) return;
  // The position is in the parent's client coordinates, which match its bitmap because the parent
  // draws it at (0, 0).
  const wxBitmap piece = imageParent->GetSubBitmap(wxRect(GetPosition(), GetSize()));
  if (!piece.IsOk()) return;
  dc.DrawBitmap(piece, 0, 0, false);
  // Keeps the piece as this panel's own bitmap, so later paints take the first branch.
  bitmap_ = std::make_unique<wxBitmap>(piece);
}

void wxImagePanel::OnMouse(wxMouseEvent& event) {
  if (parent_ == nullptr) return;
  wxMouseEvent forwarded(event);
  const wxPoint offset = GetPosition();
  // A press at (5, 5) in a panel placed at (40, 10) reaches the parent as (45, 15).
  forwarded.m_x += offset.x;
  forwarded.m_y += offset.y;
  wxPostEvent(parent_, forwarded);
}
