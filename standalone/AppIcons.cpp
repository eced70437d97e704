/*
 * Adds the image handlers once and draws the two known icons, since there are no icon resources:
 * the name picks a fill colour, and a white V on a rounded square of that colour becomes the icon.
 */
#include "standalone/AppIcons.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace app {

void InstallImageHandlers() {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
}

wxIcon LoadAppIcon(const wxString& name) {
  wxColour fill;
  if (name == "TOVIX_ICON") {
    fill = wxColour(0x1f, 0x4e, 0x9a);
  } else if (name == "TOVIX_RUN_ICON") {
    fill = wxColour(0x2e, 0x9a, 0x3b);
  } else {
    return wxIcon();
  }
  wxBitmap bitmap(32, 32);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRoundedRectangle(2, 2, 28, 28, 6);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText("V", 11, 7);
  }
  // The memory DC ends with the block above and lets go of the bitmap, so the icon is made from
  // the finished drawing.
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}

}  // namespace app
