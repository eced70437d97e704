#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/statbmp.h>

// An image button: three pictures (normal, hover, pressed) blended once over
// the piece of its image-panel parent's picture behind it, switched by the
// mouse. A release over the button posts a button click with its id to the
// parent. Main thread only.
class wxStaticBitmapTransparent : public wxStaticBitmap {
 public:
  enum class State { kNormal, kHover, kPressed };

  struct Pixel {
    uint8_t red, green, blue, alpha;
  };
  // `foreground` over `background`, every channel truncated toward zero.
  static Pixel Blend(Pixel foreground, Pixel background);

  wxStaticBitmapTransparent(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                            const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                            long style = 0, const wxString& name = wxStaticBitmapNameStr);

  // Invalid bitmaps are ignored.
  void SetHoverBitmap(const wxBitmap& bitmap);
  void SetPressedBitmap(const wxBitmap& bitmap);
  void SetBitmap(const wxBitmapBundle& bitmap) override;

  State GetState() const { return state_; }
  bool IsPrepared() const { return prepared_; }
  // Blends the three pictures over the background now, as the first paint
  // after a change does.
  void Prepare();
  // `image` blended over the parent's picture under this button; unchanged
  // when the parent is no image panel.
  wxBitmap BlendOverBackground(const wxBitmap& image) const;

 private:
  void ShowPicture(State state);
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void Press();

  wxBitmap normal_;
  wxBitmap hover_;
  wxBitmap pressed_;
  State state_ = State::kNormal;
  wxWindow* parent_;
  bool prepared_ = false;
  bool inside_ = false;
  bool leftDown_ = false;

  wxDECLARE_EVENT_TABLE();
};
