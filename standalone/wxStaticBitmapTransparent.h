#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/control.h>
#include <wx/timer.h>

// An image button: three pictures (normal, hover, pressed) blended once over
// the piece of its image-panel parent's picture behind it, switched by the
// mouse. A release over the button posts a button click with its id to the
// parent. It takes keyboard focus, shows it with a frame, and Space or
// Return press it as a click does. It is a window of its own drawing, since
// the toolkit's native picture control gets no paint, enter or leave events
// on every platform.
// Without any picture it draws a plain face with its label, so that it can
// still be found and pressed. Main thread only.
class wxStaticBitmapTransparent : public wxControl {
 public:
  enum class State { kNormal, kHover, kPressed };

  struct Pixel {
    uint8_t red, green, blue, alpha;
  };
  // `foreground` over `background`, every channel truncated toward zero.
  static Pixel Blend(Pixel foreground, Pixel background);

  wxStaticBitmapTransparent(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                            const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                            long style = 0, const wxString& name = "staticBitmap");

  // Invalid bitmaps are ignored.
  void SetHoverBitmap(const wxBitmap& bitmap);
  void SetPressedBitmap(const wxBitmap& bitmap);
  // The new normal picture; shown at once.
  void SetBitmap(const wxBitmap& bitmap);
  // The picture of the current state.
  const wxBitmap& GetBitmap() const;
  // The caption a button without pictures shows; its size follows it.
  void SetLabel(const wxString& label) override;

  State GetState() const { return state_; }
  bool IsPrepared() const { return prepared_; }
  // Blends the three pictures over the background now, as the first paint
  // after a change does.
  void Prepare();
  // `image` blended over the parent's picture under this button; unchanged
  // when the parent is no image panel.
  wxBitmap BlendOverBackground(const wxBitmap& image) const;
  // Posts a button click with its id to the parent, as a release over it does.
  void Click();
  // The focus frame's colour and how far inside the edge it runs.
  static const wxColour& FocusColour();
  static constexpr int kFocusInset = 2;

 protected:
  wxSize DoGetBestClientSize() const override;

 private:
  void ShowState(State state);
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void Press();
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnFocusChange(wxFocusEvent& event);
  void OnPointerWatch(wxTimerEvent& event);
  static bool IsPressKey(int code);
  void DrawPlainFace(wxDC& dc);
  void DrawFocusFrame(wxDC& dc);

  wxBitmap normal_;
  wxBitmap hover_;
  wxBitmap pressed_;
  State state_ = State::kNormal;
  wxWindow* parent_;
  bool prepared_ = false;
  bool inside_ = false;
  bool leftDown_ = false;
  // Space or Return is held on the focused button.
  bool keyDown_ = false;
  // Runs while the button shows its hover or pressed picture.
  wxTimer pointerWatch_;
  static constexpr int kPointerWatchMs = 100;

  wxDECLARE_EVENT_TABLE();
};
