#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

class ProgressBar;
class wxRegion;
class wxStaticBox;
class wxStaticText;
class wxStaticTextClipped;

// The head-up display of a run: a small shaped, partly transparent window
// that stays above the others, slides down from the top edge of the work
// area (the screen less its panels) at its right-hand side, shows project,
// scenario, status, iteration and progress, and slides up out of sight
// again. It grows beyond its 480 pixels where its font needs more room. It
// takes no input, and the window manager cannot close it: only Close(true)
// does.
class HUD : public wxFrame {
 public:
  static constexpr int kSlideInTimerId = 0;
  static constexpr int kSlideOutTimerId = 1;
  // The window's background, behind its white texts.
  static constexpr unsigned char kBackgroundRed = 100;
  static constexpr unsigned char kBackgroundGreen = 100;
  static constexpr unsigned char kBackgroundBlue = 99;
  // The window's width, unless its font needs more.
  static constexpr int kWidth = 480;

  explicit HUD(wxWindow* parent);
  ~HUD() override;

  void SetProject(const wxString& text);
  void SetScenario(const wxString& text);
  void SetStatus(const wxString& text);
  // Clamped to 0 .. the bar's range.
  void SetProgress(int value);
  void SetIteration(int current, int total, bool debug);
  // true slides the window in from above the screen (unless it is shown
  // already); false hides it at once, leaving a running slide's timer be.
  bool Show(bool show = true) override;
  // Slides the window up out of sight, then hides it. Always true.
  bool SlideOut();
  // Lays the window out, then cuts the values again to their new room.
  bool Layout() override;

  // The work area of the main window's display, where the window stands
  // once it has slid in.
  wxRect WorkArea() const;
  // Milliseconds between two one-pixel moves of a slide of `slideTime`
  // milliseconds over `height` pixels; at least 1.
  static int TickInterval(int slideTime, int height);
  // The window's outline: every pixel of `shape` that is not black once
  // its colours are reduced to 15 bits.
  static wxRegion ShapeRegion(const wxImage& shape);

  // How long one whole slide lasts; tests shorten it.
  void SetSlideTime(int milliseconds) { slideTime_ = milliseconds; }
  int GetTickInterval() const { return tickInterval_; }
  bool IsSliding() const { return slideIn_.IsRunning() || slideOut_.IsRunning(); }
  const wxStaticTextClipped* GetProjectLabel() const { return project_; }
  const wxStaticTextClipped* GetScenarioLabel() const { return scenario_; }
  const wxStaticTextClipped* GetStatusLabel() const { return status_; }
  const ProgressBar* GetProgressBar() const { return progress_; }
  wxString GetIterationText() const;

 private:
  void BuildLayout();
  void ApplyShape();
  void SetValue(wxStaticTextClipped* label, const wxString& text);
  void OnSlideInTimer(wxTimerEvent& event);
  void OnSlideOutTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);
  // Moves the window one pixel up (-1) or down (+1) from `position`; false
  // when the slide is to end instead.
  bool StepSlide(const wxPoint& position, int dy);

  wxString logoPath_;
  wxString productPath_;
  wxString shapePath_;
  double opacity_ = 0.8;
  int border_ = 3;
  wxTimer slideIn_;
  wxTimer slideOut_;
  int slideTime_ = 1500;
  int tickInterval_ = 0;
  // Ticks of the current slide.
  int ticks_ = 0;
  // The top of the work area when the window was last shown.
  int top_ = 0;
  wxStaticText* version_ = nullptr;
  wxStaticText* iteration_ = nullptr;
  wxStaticTextClipped* project_ = nullptr;
  wxStaticTextClipped* scenario_ = nullptr;
  wxStaticTextClipped* status_ = nullptr;
  ProgressBar* progress_ = nullptr;
  wxStaticBox* group_ = nullptr;
};
