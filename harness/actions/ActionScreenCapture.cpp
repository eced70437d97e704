/*
 * Copies the primary display into a bitmap the size and depth of the screen, converts it to an
 * image and stores it as the document sent back under "image". The constructor first makes sure
 * the image handlers are installed.
 */
#include "harness/actions/ActionScreenCapture.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/log.h>

namespace {

// Adds only the handlers not yet installed: the toolkit's own call adds
// every handler again each time.
void InstallImageHandlers() {
  const struct {
    wxBitmapType type;
    wxImageHandler* (*make)();
  } handlers[] = {
      {wxBITMAP_TYPE_PNG, [] { return static_cast<wxImageHandler*>(new wxPNGHandler); }},
      {wxBITMAP_TYPE_JPEG, [] { return static_cast<wxImageHandler*>(new wxJPEGHandler); }},
      {wxBITMAP_TYPE_TIFF, [] { return static_cast<wxImageHandler*>(new wxTIFFHandler); }},
      {wxBITMAP_TYPE_GIF, [] { return static_cast<wxImageHandler*>(new wxGIFHandler); }},
      {wxBITMAP_TYPE_PNM, [] { return static_cast<wxImageHandler*>(new wxPNMHandler); }},
      {wxBITMAP_TYPE_PCX, [] { return static_cast<wxImageHandler*>(new wxPCXHandler); }},
      {wxBITMAP_TYPE_IFF, [] { return static_cast<wxImageHandler*>(new wxIFFHandler); }},
      {wxBITMAP_TYPE_ICO, [] { return static_cast<wxImageHandler*>(new wxICOHandler); }},
      {wxBITMAP_TYPE_CUR, [] { return static_cast<wxImageHandler*>(new wxCURHandler); }},
      {wxBITMAP_TYPE_ANI, [] { return static_cast<wxImageHandler*>(new wxANIHandler); }},
      {wxBITMAP_TYPE_TGA, [] { return static_cast<wxImageHandler*>(new wxTGAHandler); }},
      {wxBITMAP_TYPE_XPM, [] { return static_cast<wxImageHandler*>(new wxXPMHandler); }},
  };
  // Each construction calls this, so looking a handler up before adding it keeps repeated actions
  // from stacking duplicates.
  for (const auto& handler : handlers)
    if (wxImage::FindHandler(handler.type) == nullptr) wxImage::AddHandler(handler.make());
}

}  // namespace

ActionScreenCapture::ActionScreenCapture(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_SCREEN_CAPTURE;
  InstallImageHandlers();
}

void ActionScreenCapture::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetXml("image", image_);
}

void ActionScreenCapture::DoWork() {
  // Status starts at 1, so each early return below answers failure.
  SetStatus(1);
  int width = 0;
  int height = 0;
  wxDisplaySize(&width, &height);
  if (width <= 0 || height <= 0) {
    wxLogError("%s: no display to capture", "ActionScreenCapture::DoWork");
    return;
  }
  wxBitmap bitmap(width, height, wxDisplayDepth());
  if (!bitmap.IsOk()) {
    wxLogError("%s: unable to create a %dx%d bitmap", "ActionScreenCapture::DoWork", width, height);
    return;
  }
  {
    wxScreenDC screen;
    wxMemoryDC memory;
    memory.SelectObject(bitmap);
    memory.Blit(0, 0, width, height, &screen, 0, 0, wxCOPY);
    // Deselecting the bitmap, with both contexts closing at the end of the block, releases it
    // before it is converted to an image.
    memory.SelectObject(wxNullBitmap);
  }
  image_.FromImage(bitmap.ConvertToImage(), false);
  // Status turns 0 only when the stored document is valid.
  SetStatus(image_.IsValid() ? 0 : 1);
}
