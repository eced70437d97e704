#include "standalone/wxStaticBitmapTransparent.h"

#include <wx/image.h>

#include "standalone/wxImagePanel.h"

wxBEGIN_EVENT_TABLE(wxStaticBitmapTransparent, wxStaticBitmap)
  EVT_PAINT(wxStaticBitmapTransparent::OnPaint)
  EVT_ENTER_WINDOW(wxStaticBitmapTransparent::OnEnter)
  EVT_LEAVE_WINDOW(wxStaticBitmapTransparent::OnLeave)
  EVT_LEFT_DOWN(wxStaticBitmapTransparent::OnLeftDown)
  EVT_LEFT_UP(wxStaticBitmapTransparent::OnLeftUp)
wxEND_EVENT_TABLE()

wxStaticBitmapTransparent::Pixel wxStaticBitmapTransparent::Blend(Pixel f, Pixel b) {
  const float fa = f.alpha / 255.0f;
  const float ba = b.alpha / 255.0f;
  const auto channel = [&](uint8_t fc, uint8_t bc) {
    return static_cast<uint8_t>((bc / 255.0f * ba * (1.0f - fa) + fa * (fc / 255.0f)) * 255.0f);
  };
  return Pixel{channel(f.red, b.red), channel(f.green, b.green), channel(f.blue, b.blue),
               static_cast<uint8_t>((fa + ba * (1.0f - fa)) * 255.0f)};
}

wxStaticBitmapTransparent::wxStaticBitmapTransparent(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                                                     const wxPoint& position, const wxSize& size, long style,
                                                     const wxString& name)
    : wxStaticBitmap(parent, id, bitmap, position, size, style, name), parent_(parent) {
  const wxBitmap shown = GetBitmap();
  if (shown.IsOk()) {
    normal_ = shown;
    wxStaticBitmap::SetBitmap(normal_);
  }
  hover_ = normal_;
  pressed_ = normal_;
}

void wxStaticBitmapTransparent::SetHoverBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return;
  hover_ = bitmap;
  prepared_ = false;
}

void wxStaticBitmapTransparent::SetPressedBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return;
  pressed_ = bitmap;
  prepared_ = false;
}

void wxStaticBitmapTransparent::SetBitmap(const wxBitmapBundle& bundle) {
  const wxBitmap bitmap = bundle.GetBitmap(bundle.GetDefaultSize());
  if (!bitmap.IsOk()) return;
  prepared_ = false;
  normal_ = bitmap;
  wxStaticBitmap::SetBitmap(normal_);
  state_ = State::kNormal;
}

wxBitmap wxStaticBitmapTransparent::BlendOverBackground(const wxBitmap& image) const {
  auto* imageParent = dynamic_cast<wxImagePanel*>(parent_);
  if (imageParent == nullptr || !image.IsOk()) return image;
  const wxRect rect(GetPosition(), GetSize());
  const int width = rect.width;
  const int height = rect.height;
  if (width <= 0 || height <= 0) return image;
  const wxBitmap piece = imageParent->GetSubBitmap(rect);
  const wxImage background = piece.IsOk() ? piece.ConvertToImage() : wxImage();
  const wxImage foreground = image.ConvertToImage();
  const wxRect pictureRect(wxPoint(0, 0), imageParent->GetBitmapSize());
  wxImage out(width, height);
  out.InitAlpha();
  for (int i = 0; i < width; ++i) {
    for (int j = 0; j < height; ++j) {
      Pixel b{0, 0, 0, 255};
      const wxPoint at(rect.x + i, rect.y + j);
      if (background.IsOk() && pictureRect.Contains(at) && i < background.GetWidth() && j < background.GetHeight())
        b = Pixel{background.GetRed(i, j), background.GetGreen(i, j), background.GetBlue(i, j),
                  static_cast<uint8_t>(background.HasAlpha() ? background.GetAlpha(i, j) : 255)};
      Pixel f{0, 0, 0, 0};
      if (i < foreground.GetWidth() && j < foreground.GetHeight())
        f = Pixel{foreground.GetRed(i, j), foreground.GetGreen(i, j), foreground.GetBlue(i, j),
                  static_cast<uint8_t>(foreground.HasAlpha() ? foreground.GetAlpha(i, j) : 255)};
      const Pixel o = Blend(f, b);
      out.SetRGB(i, j, o.red, o.green, o.blue);
      out.SetAlpha(i, j, o.alpha);
    }
  }
  return wxBitmap(out);
}

void wxStaticBitmapTransparent::Prepare() {
  normal_ = BlendOverBackground(normal_);
  hover_ = BlendOverBackground(hover_);
  pressed_ = BlendOverBackground(pressed_);
  prepared_ = true;
  ShowPicture(state_);
}

void wxStaticBitmapTransparent::ShowPicture(State state) {
  state_ = state;
  const wxBitmap& bitmap = state == State::kHover ? hover_ : state == State::kPressed ? pressed_ : normal_;
  if (bitmap.IsOk()) wxStaticBitmap::SetBitmap(bitmap);
}

void wxStaticBitmapTransparent::OnPaint(wxPaintEvent& event) {
  if (!prepared_) Prepare();
  event.Skip();
}

void wxStaticBitmapTransparent::OnEnter(wxMouseEvent&) {
  inside_ = true;
  if (prepared_ && state_ != State::kPressed) ShowPicture(State::kHover);
}

void wxStaticBitmapTransparent::OnLeave(wxMouseEvent&) {
  inside_ = false;
  if (prepared_) ShowPicture(State::kNormal);
}

void wxStaticBitmapTransparent::Press() {
  leftDown_ = true;
  if (prepared_) ShowPicture(State::kPressed);
}

void wxStaticBitmapTransparent::OnLeftDown(wxMouseEvent&) { Press(); }

void wxStaticBitmapTransparent::OnLeftUp(wxMouseEvent&) {
  if (!prepared_) return;
  if (!leftDown_) Press();
  ShowPicture(inside_ ? State::kHover : State::kNormal);
  // The pointer grab of a press delivers the release here even when it
  // happens outside: that is a press abandoned, not a click.
  if (inside_ && parent_ != nullptr) {
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    wxPostEvent(parent_, click);
  }
  leftDown_ = false;
}
