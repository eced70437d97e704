#pragma once

#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

class Aggregation;
class ControllerState;
class Taskbar;
class wxCheckBox;
class wxImagePanel;
class wxSpinCtrl;
class wxStaticTextTransparent;
class wxTextCtrl;

// The main window: a window cut from a picture that collects the inputs of a
// run (project name, scenario groups, iterations, conditioning), checks them
// when the run button is pressed, carries the image buttons and owns the tray
// icon. Clicks it does not handle travel on to the application object. Main
// thread only.
class StandAloneFrame : public wxFrame {
 public:
  StandAloneFrame(Aggregation& plan, wxWindow* parent = nullptr, wxWindowID id = wxID_ANY);
  ~StandAloneFrame() override;

  void FillFromState(const ControllerState& state, Aggregation& plan);
  void ReadInputs(ControllerState& state, Aggregation& plan);
  void SetTrayTooltip(const wxString& tooltip);
  void SetRunningIcon();
  void SetIdleIcon();
  // Removes the tray icon and closes the window for good.
  void CloseAll();
  // While a run is under way the window neither starts another nor lets the
  // program end: the run and exit buttons are disabled and a close that can
  // be refused (the window manager's close box, Alt+F4) is refused. The
  // tray's Stop ends a run.
  void SetRunUnderWay(bool underWay);
  bool IsRunUnderWay() const { return runUnderWay_; }

  // Each shows its own message when the input is refused.
  bool ValidateProjectName();
  bool ValidateScenarios();
  bool ValidateIterations();
  // (220 - length of BENCHMARK_DIR) / 2 in bytes, read afresh each time.
  static int GetMaxProjectNameLength();

  Taskbar* GetTaskbar() { return taskbar_.get(); }
  wxTextCtrl* GetProjectField() { return projectField_; }
  wxSpinCtrl* GetIterationsField() { return iterationsField_; }
  wxCheckBox* GetConditioningBox() { return conditioningBox_; }
  const std::vector<wxCheckBox*>& GetScenarioBoxes() const { return scenarioBoxes_; }
  // Where the left column of the scenario grid ends: groups [0, split) sit
  // on the left, the rest on the right.
  static size_t LeftColumnCount(size_t groups) { return (groups + 1) / 2; }

 private:
  void BuildImageNames();
  void BuildOuterPanel(Aggregation& plan);
  void BuildInputPanel(Aggregation& plan);
  // Sets the factor by which the picture and its layout grow for the
  // inputs' texts, and places the input panel on its card.
  void FitInputPanel();
  // `pixels` of the pictures' own layout, grown by that factor.
  int Scaled(int pixels) const;
  void ApplyOutline();
  void OnClose(wxCloseEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnRunBenchmark(wxCommandEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  // During a drag: moves the window so that the point pressed stays under
  // the pointer.
  void FollowPointer();
  void EndDrag();
  void OnMaxLength(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void RemoveTaskbar();

  std::unique_ptr<Taskbar> taskbar_;
  wxImagePanel* outerPanel_ = nullptr;
  wxImagePanel* inputPanel_ = nullptr;
  wxTextCtrl* projectField_ = nullptr;
  wxSpinCtrl* iterationsField_ = nullptr;
  wxCheckBox* conditioningBox_ = nullptr;
  std::vector<wxCheckBox*> scenarioBoxes_;
  std::vector<wxStaticTextTransparent*> scenarioLabels_;
  // The run button, then the side buttons as they stand from top to bottom:
  // where Tab goes after the inputs.
  std::vector<wxWindow*> keyOrder_;
  bool runUnderWay_ = false;
  bool dragging_ = false;
  wxPoint pressPosition_ = wxDefaultPosition;
  // The pointer's place on the screen that the window last followed.
  wxPoint followedPointer_ = wxDefaultPosition;
  static constexpr int kFollowInterval = 50;  // ms
  wxTimer followTimer_;
  int borderX_ = 0;
  int borderY_ = 0;
  // 1 where the texts fit the pictures as drawn.
  double scale_ = 1.0;
  wxFont smallFont_;
  wxFont normalFont_;
  wxFont boldFont_;
  wxString backgroundImage_;
  wxString outlineImage_;
  // Normal, hover, pressed for each of 5019..5024.
  wxString buttonImages_[6][3];

  wxDECLARE_EVENT_TABLE();
};
