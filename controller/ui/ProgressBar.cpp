/*
 * Draws a value-clamped bar on a panel: each paint hands the client size to Draw, which clears to
 * the background, outlines the whole box in black and fills a strip from the left in the
 * foreground colour.
 */
#include "controller/ui/ProgressBar.h"

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/pen.h>

ProgressBar::ProgressBar(wxWindow* parent, wxWindowID id, int range, int value,
                         const wxPoint& position, const wxSize& size, long style,
                         const wxString& name)
    : wxPanel(parent, id, position, size, style, name), range_(range) {
  SetForegroundColour(wxColour(125, 125, 255));
  SetBackgroundColour(*wxWHITE);
  SetValue(value);
  Bind(wxEVT_PAINT, &ProgressBar::OnPaint, this);
}

// With range 10, a value of 12 stores 9 and a value of -3 stores 0.
void ProgressBar::SetValue(int value) {
  if (value >= range_)
    value_ = range_ - 1;
  else if (value < 0)
    value_ = 0;
  else
    value_ = value;
}

void ProgressBar::Draw(wxDC& dc, const wxSize& size) const {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetPen(wxPen(outline_, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  // A range of one or less has no proportion to show (and no divisor).
  if (range_ <= 1 || value_ <= 0) return;
  // The fill spans the inner width between 2-pixel margins: width 104, range 11, value 5 gives 100
  // * 5 / 10 = 50 pixels, and value 10 gives all 100.
  const int filled = (size.GetWidth() - 4) * value_ / (range_ - 1);
  if (filled <= 0 || size.GetHeight() <= 4) return;
  dc.SetPen(wxPen(GetForegroundColour()));
  dc.SetBrush(wxBrush(GetForegroundColour()));
  dc.DrawRectangle(2, 2, filled, size.GetHeight() - 4);
}

void ProgressBar::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC dc(this);
  Draw(dc, GetClientSize());
}
