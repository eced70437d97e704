#pragma once

#include <wx/colour.h>
#include <wx/panel.h>

class wxDC;

// A drawn progress bar: an outlined box filled from the left in proportion
// to value / (range - 1).
class ProgressBar : public wxPanel {
 public:
  ProgressBar(wxWindow* parent, wxWindowID id, int range, int value,
              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxTAB_TRAVERSAL, const wxString& name = "progressbar");

  // Clamped to 0 .. range - 1.
  void SetValue(int value);
  int GetValue() const { return value_; }
  int GetRange() const { return range_; }
  // Draws the bar as it appears in a window of `size`.
  void Draw(wxDC& dc, const wxSize& size) const;

 private:
  void OnPaint(wxPaintEvent& event);

  int range_;
  int value_ = 0;
  wxColour outline_ = *wxBLACK;
};
