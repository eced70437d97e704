#include "standalone/wxStaticBitmapTransparent.h"

#include <wx/dcclient.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "standalone/wxImagePanel.h"

wxBEGIN_EVENT_TABLE(wxStaticBitmapTransparent, wxControl)
  EVT_PAINT(wxStaticBitmapTransparent::OnPaint)
  EVT_ENTER_WINDOW(wxStaticBitmapTransparent::OnEnter)
  EVT_LEAVE_WINDOW(wxStaticBitmapTransparent::OnLeave)
  EVT_LEFT_DOWN(wxStaticBitmapTransparent::OnLeftDown)
  EVT_LEFT_UP(wxStaticBitmapTransparent::OnLeftUp)
  EVT_KEY_DOWN(wxStaticBitmapTransparent::OnKeyDown)
  EVT_KEY_UP(wxStaticBitmapTransparent::OnKeyUp)
  EVT_SET_FOCUS(wxStaticBitmapTransparent::OnFocusChange)
  EVT_KILL_FOCUS(wxStaticBitmapTransparent::OnFocusChange)
wxEND_EVENT_TABLE()

namespace {

// The size of a button that has no picture: room for a short caption at the
// usual font size; a larger font or display scale widens and heightens it
// by what the caption needs, with this much room around it.
const wxSize kPlainSize(110, 32);
const wxSize kPlainMargin(16, 8);

}  // namespace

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
    : parent_(parent) {
  pointerWatch_.Bind(wxEVT_TIMER, &wxStaticBitmapTransparent::OnPointerWatch, this);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, name);
  if (bitmap.IsOk()) normal_ = bitmap;
  hover_ = normal_;
  pressed_ = normal_;
  SetInitialSize(size);
}

void wxStaticBitmapTransparent::SetHoverBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return;
  hover_ = bitmap;
  prepared_ = false;
  Refresh();
}

void wxStaticBitmapTransparent::SetPressedBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return;
  pressed_ = bitmap;
  prepared_ = false;
  Refresh();
}

void wxStaticBitmapTransparent::SetBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return;
  prepared_ = false;
  normal_ = bitmap;
  InvalidateBestSize();
  ShowState(State::kNormal);
}

const wxBitmap& wxStaticBitmapTransparent::GetBitmap() const {
  return state_ == State::kHover ? hover_ : state_ == State::kPressed ? pressed_ : normal_;
}

void wxStaticBitmapTransparent::SetLabel(const wxString& label) {
  wxControl::SetLabel(label);
  InvalidateBestSize();
}

wxSize wxStaticBitmapTransparent::DoGetBestClientSize() const {
  if (normal_.IsOk()) return normal_.GetSize();
  wxSize size = GetTextExtent(GetLabel()) + kPlainMargin;
  size.IncTo(kPlainSize);
  return size;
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
  // The piece starts where the button meets the picture, which lies right
  // of or below the button's corner when the button starts outside it.
  const int pieceX = rect.x < 0 ? -rect.x : 0;
  const int pieceY = rect.y < 0 ? -rect.y : 0;
  wxImage out(width, height);
  out.InitAlpha();
  for (int i = 0; i < width; ++i) {
    for (int j = 0; j < height; ++j) {
      Pixel b{0, 0, 0, 255};
      const wxPoint at(rect.x + i, rect.y + j);
      const int bi = i - pieceX;
      const int bj = j - pieceY;
      if (background.IsOk() && pictureRect.Contains(at) && bi >= 0 && bj >= 0 && bi < background.GetWidth() &&
          bj < background.GetHeight())
        b = Pixel{background.GetRed(bi, bj), background.GetGreen(bi, bj), background.GetBlue(bi, bj),
                  static_cast<uint8_t>(background.HasAlpha() ? background.GetAlpha(bi, bj) : 255)};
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
}

void wxStaticBitmapTransparent::ShowState(State state) {
  state_ = state;
  if (state == State::kNormal)
    pointerWatch_.Stop();
  else if (!pointerWatch_.IsRunning())
    pointerWatch_.Start(kPointerWatchMs);
  Refresh(false);
}

void wxStaticBitmapTransparent::DrawPlainFace(wxDC& dc) {
  const wxSize size = GetClientSize();
  const wxColour face = state_ == State::kPressed ? wxColour(30, 30, 30)
                        : state_ == State::kHover ? wxColour(70, 70, 70)
                                                  : wxColour(50, 50, 50);
  dc.SetBrush(wxBrush(face));
  dc.SetPen(wxPen(*wxWHITE));
  dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(GetFont());
  const wxSize text = dc.GetTextExtent(GetLabel());
  dc.DrawText(GetLabel(), (size.GetWidth() - text.GetWidth()) / 2, (size.GetHeight() - text.GetHeight()) / 2);
}

void wxStaticBitmapTransparent::OnPaint(wxPaintEvent&) {
  if (!prepared_) Prepare();
  wxPaintDC dc(this);
  const wxBitmap& shown = GetBitmap();
  if (!shown.IsOk()) {
    DrawPlainFace(dc);
    if (HasFocus()) DrawFocusFrame(dc);
    return;
  }
  // Where the blended picture is not opaque (no parent picture behind it),
  // the parent's colour shows rather than what the screen held before.
  dc.SetBackground(wxBrush(parent_ != nullptr ? parent_->GetBackgroundColour() : GetBackgroundColour()));
  dc.Clear();
  dc.DrawBitmap(shown, 0, 0, true);
  if (HasFocus()) DrawFocusFrame(dc);
}

const wxColour& wxStaticBitmapTransparent::FocusColour() {
  // White on the dark pictures and faces, in a frame wide enough to be seen
  // at a glance.
  static const wxColour colour(255, 255, 255);
  return colour;
}

void wxStaticBitmapTransparent::DrawFocusFrame(wxDC& dc) {
  const wxSize size = GetClientSize();
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(FocusColour(), 2));
  // A 2-pixel pen is centred on its line: the frame covers the inset's row
  // and the one outside it.
  dc.DrawRectangle(kFocusInset, kFocusInset, size.GetWidth() - 2 * kFocusInset + 1,
                   size.GetHeight() - 2 * kFocusInset + 1);
}

void wxStaticBitmapTransparent::OnEnter(wxMouseEvent&) {
  inside_ = true;
  if (prepared_ && state_ != State::kPressed) ShowState(State::kHover);
}

void wxStaticBitmapTransparent::OnLeave(wxMouseEvent&) {
  inside_ = false;
  if (prepared_) ShowState(State::kNormal);
}

void wxStaticBitmapTransparent::Press() {
  leftDown_ = true;
  if (prepared_) ShowState(State::kPressed);
}

void wxStaticBitmapTransparent::OnLeftDown(wxMouseEvent&) { Press(); }

void wxStaticBitmapTransparent::OnLeftUp(wxMouseEvent& event) {
  if (!prepared_) return;
  if (!leftDown_) Press();
  // The pointer grab of a press delivers the release here even when it
  // happens outside: that is a press abandoned, not a click.
  inside_ = GetClientRect().Contains(event.GetPosition());
  ShowState(inside_ ? State::kHover : State::kNormal);
  if (inside_) Click();
  leftDown_ = false;
}

void wxStaticBitmapTransparent::Click() {
  if (parent_ == nullptr) return;
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  wxPostEvent(parent_, click);
}

bool wxStaticBitmapTransparent::IsPressKey(int code) {
  return code == WXK_SPACE || code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
}

void wxStaticBitmapTransparent::OnKeyDown(wxKeyEvent& event) {
  if (!IsPressKey(event.GetKeyCode()) || event.HasAnyModifiers()) {
    event.Skip();
    return;
  }
  // A held key repeats its key-down: one press, one click.
  if (keyDown_) return;
  keyDown_ = true;
  ShowState(State::kPressed);
}

void wxStaticBitmapTransparent::OnKeyUp(wxKeyEvent& event) {
  if (!IsPressKey(event.GetKeyCode()) || !keyDown_) {
    event.Skip();
    return;
  }
  keyDown_ = false;
  ShowState(inside_ ? State::kHover : State::kNormal);
  Click();
}

void wxStaticBitmapTransparent::OnFocusChange(wxFocusEvent& event) {
  // Focus that leaves while a key is held takes the press with it.
  if (event.GetEventType() == wxEVT_KILL_FOCUS && keyDown_) {
    keyDown_ = false;
    ShowState(inside_ ? State::kHover : State::kNormal);
  }
  Refresh(false);
  event.Skip();
}

void wxStaticBitmapTransparent::OnPointerWatch(wxTimerEvent&) {
  if (state_ == State::kNormal || leftDown_ || keyDown_) return;
  // A modal window opened by a click, or a pointer that left for another
  // program's window, takes the leaving with it: the button asks where the
  // pointer is while it shows anything but its normal picture.
  if (IsShownOnScreen() && IsEnabled() && GetScreenRect().Contains(wxGetMousePosition())) return;
  inside_ = false;
  ShowState(State::kNormal);
}
