#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

// A panel that paints an image and hands every mouse event to its parent,
// with the position moved into the parent's client area. Without an image of
// its own it paints, and keeps, the piece of its image-panel parent's picture
// that it covers. Main thread only.
class wxImagePanel : public wxPanel {
 public:
  // An empty or unloadable `imageFile` leaves the panel without a bitmap.
  wxImagePanel(wxWindow* parent, wxWindowID id, const wxString& imageFile,
               const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxTAB_TRAVERSAL, const wxString& name = "panel");

  bool HasBitmap() const { return bitmap_ != nullptr; }
  // Draws its picture `factor` times as large from now on (smoothly, for a
  // window laid out larger than its pictures were drawn for); nothing
  // without a picture or for a factor that is not above 1.
  void ScalePicture(double factor);
  // `image` drawn `factor` times as large, smoothly; as it is for a factor
  // that is not above 1.
  static wxImage Enlarged(const wxImage& image, double factor);
  // 0 x 0 without a bitmap.
  wxSize GetBitmapSize() const;
  // The part of the bitmap inside `rect` (panel coordinates), clipped to the
  // bitmap; an invalid bitmap when nothing of it is inside or there is none.
  wxBitmap GetSubBitmap(const wxRect& rect) const;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);

  std::unique_ptr<wxBitmap> bitmap_;
  wxWindow* parent_;

  wxDECLARE_EVENT_TABLE();
};
