#include "standalone/StandAloneFrame.h"

#include <algorithm>
#include <cmath>

#include <wx/accel.h>
#include <wx/bmpbndl.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/region.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/FileSizeLimits.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "standalone/AboutDialog.h"
#include "standalone/AppConstants.h"
#include "standalone/AppIcons.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/RunInputRules.h"
#include "standalone/Taskbar.h"
#include "standalone/wxImagePanel.h"
#include "standalone/wxStaticBitmapTransparent.h"
#include "standalone/wxStaticTextTransparent.h"

namespace {

constexpr char kInvalidCharacters[] = "\\/:*?\"|<>";
// What a text field adds around its line of text (padding and border).
constexpr int kFieldFrame = 15;

void Warn(const wxString& text) { app::ShowMessageBox(text, app::kProductName, wxOK | wxICON_WARNING); }

// The card of the background picture that the input panel stands on.
const wxRect kInputCard(20, 125, 445, 272);

// A missing or broken picture gives an invalid bitmap, quietly. A `factor`
// above 1 draws it that much larger.
wxBitmap LoadPng(const wxString& file, double factor = 1.0) {
  wxLogNull quiet;
  wxImage image;
  if (!wxFileExists(file) || !CheckPictureFile("LoadPng", file) ||
      !image.LoadFile(file, wxBITMAP_TYPE_PNG))
    return wxBitmap();
  return wxBitmap(wxImagePanel::Enlarged(image, factor));
}

// Whether a browser took the page; a missing page counts as refused.
bool OpenHelpPage(const wxString& page) {
  if (!wxFileExists(page)) return false;
  wxLogNull quiet;
  return wxLaunchDefaultBrowser("file://" + page);
}

}  // namespace

wxBEGIN_EVENT_TABLE(StandAloneFrame, wxFrame)
  EVT_CLOSE(StandAloneFrame::OnClose)
  EVT_BUTTON(app::kAboutButtonId, StandAloneFrame::OnAbout)
  EVT_BUTTON(app::kHelpButtonId, StandAloneFrame::OnHelp)
  EVT_BUTTON(app::kRunBenchmarkId, StandAloneFrame::OnRunBenchmark)
  EVT_MENU(app::kHelpCommandId, StandAloneFrame::OnHelp)
  EVT_LEFT_DOWN(StandAloneFrame::OnLeftDown)
  EVT_LEFT_UP(StandAloneFrame::OnLeftUp)
  EVT_MOTION(StandAloneFrame::OnMouseMove)
  EVT_MOUSE_CAPTURE_LOST(StandAloneFrame::OnCaptureLost)
  EVT_TEXT_MAXLEN(wxID_ANY, StandAloneFrame::OnMaxLength)
wxEND_EVENT_TABLE()

StandAloneFrame::StandAloneFrame(Aggregation& plan, wxWindow* parent, wxWindowID id)
    : wxFrame(parent, id, app::kProductName, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_SHAPED, "frame") {
  app::InstallImageHandlers();
  SetIcon(app::LoadAppIcon("TOVIX_ICON"));
  BuildImageNames();
  smallFont_ = wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  normalFont_ = wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  boldFont_ = wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);

  taskbar_ = std::make_unique<Taskbar>(this);
  taskbar_->SetIdleIcon(app::LoadAppIcon("TOVIX_ICON"));
  taskbar_->SetRunIcon(app::LoadAppIcon("TOVIX_RUN_ICON"));
  taskbar_->SetIcon(app::LoadAppIcon("TOVIX_ICON"), app::kProductName);

  BuildOuterPanel(plan);

  wxAcceleratorEntry keys[] = {
      wxAcceleratorEntry(wxACCEL_CTRL, 'Q', app::kQuitCommandId),
      wxAcceleratorEntry(wxACCEL_CTRL, 'A', app::kAboutCommandId),
      wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, '?', app::kAboutCommandId),
      wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F1, app::kHelpCommandId),
  };
  SetAcceleratorTable(wxAcceleratorTable(4, keys));
  ApplyOutline();
  inputPanel_->Show();
  keyOrder_ = {FindWindow(app::kRunBenchmarkId)};
  for (const int button : {app::kSystemConfigButtonId, app::kResultsButtonId, app::kAboutButtonId,
                           app::kHelpButtonId, app::kExitButtonId})
    keyOrder_.push_back(FindWindow(button));
  Bind(wxEVT_CHAR_HOOK, &StandAloneFrame::OnCharHook, this);
  followTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (dragging_) FollowPointer();
  });
  // Whoever starts the program types the project name first: without this
  // the toolkit gives the focus to the first button, where keys go nowhere
  // and Return opens the system configuration tool.
  projectField_->SetFocus();
  // Wherever it is first shown (at start-up, or after a run that could not
  // start), it stands in the middle of the screen until it is moved.
  CentreOnScreen();
}

StandAloneFrame::~StandAloneFrame() { RemoveTaskbar(); }

void StandAloneFrame::BuildImageNames() {
  const wxString images = ExpandPath("%BENCHMARK_DIR%/Images");
  backgroundImage_ = images + "/backgrounds" + "/bg-night-curvy-top-ver2.png";
  outlineImage_ = images + "/backgrounds" + "/bg-crop-30.png";
  const char* tabs[] = {"config", "results", "help", "about", "exit"};
  for (int index = 0; index < 5; ++index) {
    buttonImages_[index][0] = images + "/tabs/" + tabs[index] + "-normal-v0.png";
    buttonImages_[index][1] = images + "/tabs/" + tabs[index] + "-hover-v0.png";
    buttonImages_[index][2] = images + "/tabs/" + tabs[index] + "-activate-v0.png";
  }
  buttonImages_[5][0] = images + "/buttons" + "/runbenchmark-normal.png";
  buttonImages_[5][1] = images + "/buttons" + "/runbenchmark-hover.png";
  buttonImages_[5][2] = images + "/buttons" + "/runbenchmark-activate.png";
}

void StandAloneFrame::BuildOuterPanel(Aggregation& plan) {
  outerPanel_ = new wxImagePanel(this, wxID_ANY, backgroundImage_, wxDefaultPosition, wxDefaultSize,
                                 wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
  // Made before the image buttons, so that keys reach the inputs first, then
  // the run button, then the side buttons from top to bottom.
  BuildInputPanel(plan);
  FitInputPanel();
  auto* frameBox = new wxBoxSizer(wxVERTICAL);
  frameBox->Add(outerPanel_, 1, wxEXPAND);
  SetSizer(frameBox);
  SetBackgroundColour(wxColour("white"));

  const wxString versionText = wxString::Format("Version %s (%s bit)", app::kVersion, app::kBitness);
  auto* version = new wxStaticTextTransparent(outerPanel_, wxID_ANY, versionText, wxDefaultPosition,
                                              wxSize(Scaled(265), -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  version->SetFont(normalFont_);
  version->SetForegroundColour(*wxBLACK);
  // A line wider than its place grows to the left, so that it still ends
  // where the picture has room for it; its height follows its font.
  const int wider = std::max(0, version->GetTextExtent(versionText).GetWidth() - Scaled(265));
  const int shift = std::min(wider, Scaled(325));
  version->SetMinSize(wxSize(Scaled(265) + wider, -1));

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(Scaled(325) - shift, Scaled(325));
  auto* column = new wxBoxSizer(wxVERTICAL);
  row->Add(column);
  column->Add(Scaled(65), Scaled(65));
  auto* versionRow = new wxBoxSizer(wxHORIZONTAL);
  versionRow->Add(version);
  versionRow->Add(Scaled(50), 0);
  column->Add(versionRow);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(Scaled(100), Scaled(29));
  const int order[] = {0, 1, 3, 2, 4};  // configuration, results, About, help, exit
  // Shown only by a button whose pictures are missing.
  const char* captions[] = {"System Config", "Results", "Help", "About", "Exit"};
  for (int place = 0; place < 5; ++place) {
    const int index = order[place];
    auto* button = new wxStaticBitmapTransparent(outerPanel_, app::kSystemConfigButtonId + index,
                                                 LoadPng(buttonImages_[index][0], scale_));
    button->SetLabel(captions[index]);
    button->SetHoverBitmap(LoadPng(buttonImages_[index][1], scale_));
    button->SetPressedBitmap(LoadPng(buttonImages_[index][2], scale_));
    if (place > 0) buttons->Add(Scaled(20), Scaled(10));
    buttons->Add(button, 0, wxALIGN_RIGHT);
  }
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(Scaled(150) + shift, Scaled(150));
  buttonRow->Add(buttons);
  buttonRow->Add(Scaled(25), 0);
  column->Add(buttonRow);
  column->Add(Scaled(200), Scaled(200));
  outerPanel_->SetSizer(row);
}

int StandAloneFrame::Scaled(int pixels) const { return static_cast<int>(std::lround(pixels * scale_)); }

void StandAloneFrame::FitInputPanel() {
  // Where the inputs' texts need more room than their card on the picture
  // has (a larger font or display scale), the picture and every place on it
  // grow by the same factor, so that the inputs stay on their card and the
  // window keeps its look, only larger.
  const wxSize least = inputPanel_->GetSizer()->CalcMin();
  scale_ = std::max({1.0, static_cast<double>(least.GetWidth()) / kInputCard.width,
                     static_cast<double>(least.GetHeight()) / kInputCard.height});
  outerPanel_->ScalePicture(scale_);
  wxSize size(Scaled(kInputCard.width), Scaled(kInputCard.height));
  size.IncTo(least);
  inputPanel_->SetMinSize(size);
  inputPanel_->SetSize(wxRect(wxPoint(Scaled(kInputCard.x), Scaled(kInputCard.y)), size));
}

void StandAloneFrame::BuildInputPanel(Aggregation& plan) {
  inputPanel_ = new wxImagePanel(outerPanel_, wxID_ANY, wxString(), kInputCard.GetPosition(), kInputCard.GetSize());
  inputPanel_->Hide();
  auto* box = new wxBoxSizer(wxVERTICAL);
  const auto label = [&](const wxString& text) {
    auto* control = new wxStaticTextTransparent(inputPanel_, wxID_ANY, text);
    control->SetFont(boldFont_);
    return control;
  };

  box->Add(10, 10);
  auto* projectRow = new wxBoxSizer(wxHORIZONTAL);
  projectRow->Add(15, 15);
  projectRow->Add(label("Project name:"), 0, wxALIGN_CENTER_VERTICAL);
  projectField_ = new wxTextCtrl(inputPanel_, wxID_ANY, wxString(), wxDefaultPosition, wxSize(250, -1),
                                 wxTE_PROCESS_ENTER);
  projectField_->SetFont(smallFont_);
  // As high as its text and the field's frame around it need: the toolkit's
  // own measure is taken before the font applies, and a larger font or
  // display scale outgrows it.
  projectField_->SetMinSize(wxSize(250, std::max(projectField_->GetBestSize().GetHeight(),
                                                 projectField_->GetCharHeight() + kFieldFrame)));
  const int limit = GetMaxProjectNameLength();
  projectField_->SetMaxLength(limit > 0 ? static_cast<unsigned long>(limit) : 1);
  projectRow->Add(projectField_, 1, wxALL | wxEXPAND, 3);
  box->Add(projectRow, 1, wxEXPAND);

  auto* scenariosRow = new wxBoxSizer(wxHORIZONTAL);
  scenariosRow->Add(15, 15);
  scenariosRow->Add(label("Scenarios:"));
  box->Add(scenariosRow);

  // More groups than the grid has places are not shown.
  GroupItemList groups = plan.GetGroupItemList();
  if (groups.size() > static_cast<size_t>(app::kMaxScenarioGroups)) {
    wxLogWarning("%s: the plan has %d groups, only the first %d are shown", "StandAloneFrame::BuildInputPanel",
                 static_cast<int>(groups.size()), app::kMaxScenarioGroups);
    groups.resize(app::kMaxScenarioGroups);
  }
  for (size_t index = 0; index < groups.size(); ++index) {
    auto* check = new wxCheckBox(inputPanel_, wxID_ANY, wxString());
    auto* text = new wxStaticTextTransparent(inputPanel_, app::kScenarioLabelFirstId + static_cast<int>(index),
                                             groups[index]->GetDisplayName());
    text->SetFont(boldFont_);
    scenarioBoxes_.push_back(check);
    scenarioLabels_.push_back(text);
    const GroupItem* group = groups[index];
    if (group->IsRequired()) {
      check->SetValue(true);
      check->Disable();
    } else if (plan.IsGroupAvailable(group)) {
      check->SetValue(group->IsSelected());
    } else {
      check->SetValue(false);
      check->Disable();
    }
  }
  auto* grid = new wxFlexGridSizer(4, 5, 0, 0);
  const size_t split = LeftColumnCount(groups.size());
  for (size_t row = 0; row < 4; ++row) {
    for (int side = 0; side < 2; ++side) {
      const size_t index = side == 0 ? row : split + row;
      const bool present = side == 0 ? index < split : index < groups.size();
      if (present) {
        grid->Add(scenarioBoxes_[index], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(scenarioLabels_[index], 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
      } else {
        grid->Add(0, 0);
        grid->Add(16, 16);
      }
      if (side == 0) grid->Add(20, 1);
    }
  }
  auto* gridRow = new wxBoxSizer(wxHORIZONTAL);
  gridRow->Add(15, 15);
  gridRow->Add(20, 20);
  gridRow->Add(grid);
  box->Add(gridRow);

  auto* options = new wxFlexGridSizer(3, 0, 0);
  options->Add(1, 10);
  options->Add(20, 1);
  options->Add(1, 10);
  options->Add(label("Iterations"), 0, wxALIGN_CENTER_VERTICAL);
  options->Add(20, 1);
  // At 60 pixels the toolkit cuts off the field's own +/- buttons; it
  // takes the width it needs instead.
  iterationsField_ = new wxSpinCtrl(inputPanel_, wxID_ANY, "3", wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 1, 1000, 3);
  iterationsField_->SetFont(smallFont_);
  options->Add(iterationsField_);
  options->Add(1, 5);
  options->Add(20, 1);
  options->Add(1, 5);
  options->Add(label("Conditioning Run:"), 0, wxALIGN_CENTER_VERTICAL);
  options->Add(20, 1);
  conditioningBox_ = new wxCheckBox(inputPanel_, wxID_ANY, wxString());
  options->Add(conditioningBox_);
  auto* optionsRow = new wxBoxSizer(wxHORIZONTAL);
  optionsRow->Add(15, 15);
  optionsRow->Add(options);
  box->Add(optionsRow);

  box->Add(18, 18);
  auto* runRow = new wxBoxSizer(wxHORIZONTAL);
  // Only an indent: a spacer as tall as it is wide would push the rows
  // above out of the panel's 272 pixels.
  runRow->Add(165, 0);
  auto* run = new wxStaticBitmapTransparent(inputPanel_, app::kRunBenchmarkId, LoadPng(buttonImages_[5][0]));
  run->SetLabel("Run Benchmark");
  run->SetHoverBitmap(LoadPng(buttonImages_[5][1]));
  run->SetPressedBitmap(LoadPng(buttonImages_[5][2]));
  runRow->Add(run);
  box->Add(runRow);
  inputPanel_->SetSizer(box);
  // Return in the name field presses the run button.
  projectField_->Bind(wxEVT_TEXT_ENTER, [run](wxCommandEvent&) {
    if (run->IsEnabled()) run->Click();
  });
}

void StandAloneFrame::ApplyOutline() {
  // The background picture sets the size; without one, or with one too
  // small, the window is as large as its layout asks, so that every control
  // stays inside it and can be used.
  wxSize size = outerPanel_->GetBitmapSize();
  size.IncTo(outerPanel_->GetSizer()->CalcMin());
  const wxRect inputs = inputPanel_->GetRect();
  size.IncTo(wxSize(inputs.GetRight() + 1 + inputs.x, inputs.GetBottom() + 1 + inputs.x));
  SetClientSize(size);
  // An outline smaller than the window would cut controls away; the window
  // then stays rectangular.
  const wxBitmap outline = LoadPng(outlineImage_, scale_);
  if (outline.IsOk() && outline.GetWidth() >= size.GetWidth() && outline.GetHeight() >= size.GetHeight())
    SetShape(wxRegion(outline, wxColour("white"), 0));
  const wxSize full = GetSize();
  const wxSize client = GetClientSize();
  borderX_ = (full.GetWidth() - client.GetWidth()) / 2;
  borderY_ = (full.GetHeight() - client.GetHeight()) - borderX_;
}

int StandAloneFrame::GetMaxProjectNameLength() { return run_inputs::MaxProjectNameLength(); }

void StandAloneFrame::FillFromState(const ControllerState& state, Aggregation& plan) {
  projectField_->ChangeValue(state.GetProjectName());
  conditioningBox_->SetValue(state.GetConditioningRun());
  iterationsField_->SetValue(state.GetIteration());
  const GroupItemList groups = plan.GetGroupItemList();
  for (size_t index = 0; index < groups.size() && index < scenarioBoxes_.size(); ++index) {
    const GroupItem* group = groups[index];
    wxCheckBox* box = scenarioBoxes_[index];
    if (!group->IsRequired() || state.GetDebug()) {
      const bool available = plan.IsGroupAvailable(group);
      box->SetValue(available && group->IsSelected());
      box->Enable(available);
    } else {
      box->SetValue(true);
      box->Disable();
    }
  }
}

void StandAloneFrame::ReadInputs(ControllerState& state, Aggregation& plan) {
  state.SetProjectName(projectField_->GetValue());
  state.SetConditioningRun(conditioningBox_->GetValue());
  state.SetIteration(iterationsField_->GetValue());
  const GroupItemList groups = plan.GetGroupItemList();
  for (size_t index = 0; index < groups.size(); ++index)
    groups[index]->SetSelected(index < scenarioBoxes_.size() && scenarioBoxes_[index]->GetValue());
  state.SetSelectedGroups(groups);
}

void StandAloneFrame::SetTrayTooltip(const wxString& tooltip) {
  if (taskbar_) taskbar_->SetTooltip(tooltip);
}

void StandAloneFrame::SetRunningIcon() {
  if (taskbar_) taskbar_->ShowRunning();
}

void StandAloneFrame::SetIdleIcon() {
  if (taskbar_) taskbar_->ShowIdle();
}

void StandAloneFrame::RemoveTaskbar() {
  if (!taskbar_) return;
  taskbar_->RemoveIcon();
  taskbar_.reset();
}

void StandAloneFrame::CloseAll() {
  RemoveTaskbar();
  Close(true);
}

bool StandAloneFrame::ValidateProjectName() {
  const wxString name = projectField_->GetValue();
  if (name.empty() || name.find_first_not_of(" \t\r") == wxString::npos) {
    Warn("Invalid project name");
    return false;
  }
  if (name.find_first_of(kInvalidCharacters) != wxString::npos) {
    Warn(wxString::Format("Invalid Project name:\n%s\nInvalid characters include: %s", name, kInvalidCharacters));
    return false;
  }
  if (run_inputs::IsProjectNameTooLong(name)) {
    Warn("Project name is too long");
    return false;
  }
  return true;
}

bool StandAloneFrame::ValidateScenarios() {
  if (scenarioBoxes_.empty()) return false;
  for (const wxCheckBox* box : scenarioBoxes_) {
    if (box == nullptr) return false;
    if (box->GetValue()) return true;
  }
  Warn("No Scenarios selected");
  return false;
}

bool StandAloneFrame::ValidateIterations() {
  if (iterationsField_ == nullptr) return false;
  const unsigned value = static_cast<unsigned>(iterationsField_->GetValue());
  if (value <= 100) return true;
  Warn(wxString::Format("Invalid iteration value (%d)", static_cast<int>(value)));
  return false;
}

void StandAloneFrame::OnRunBenchmark(wxCommandEvent& event) {
  // A click queued before the run began would start a second one over it.
  if (runUnderWay_) return;
  if (ValidateProjectName() && ValidateScenarios() && ValidateIterations()) event.Skip();
}

void StandAloneFrame::OnAbout(wxCommandEvent&) {
  AboutDialog dialog(this, wxID_ANY, wxString::Format("About %s", app::kProductName), wxDefaultPosition,
                     wxSize(682, 565), wxDEFAULT_DIALOG_STYLE);
  dialog.ShowModal();
}

void StandAloneFrame::OnHelp(wxCommandEvent&) {
  const wxString page = ExpandPath("%BENCHMARK_DIR%/Help/index.html");
  if (!OpenHelpPage(page)) {
    wxLogWarning("%s: unable to open %s", "StandAloneFrame::OnHelp", page);
    app::ShowMessageBox(wxString::Format("Unable to open the help page %s", page),
                        wxString::Format("%s Error", app::kProductName), wxOK | wxICON_ERROR);
  }
}

void StandAloneFrame::OnLeftDown(wxMouseEvent& event) {
  pressPosition_ = event.GetPosition();
  // Where the client area lies within the window as it stands now: a window
  // manager's frame, added after construction, is part of it.
  const wxPoint clientOrigin = ClientToScreen(wxPoint(0, 0));
  const wxPoint windowOrigin = GetPosition();
  borderX_ = clientOrigin.x - windowOrigin.x;
  borderY_ = clientOrigin.y - windowOrigin.y;
  followedPointer_ = ClientToScreen(pressPosition_);
  dragging_ = true;
  if (!HasCapture()) CaptureMouse();
  // The toolkit holds back the last motion of a burst that comes in together
  // with the notice of the window's own move, until some later input: a
  // window dragged and then held still would stay one step behind the
  // pointer. While the button is held, the pointer is also looked at now
  // and then.
  followTimer_.Start(kFollowInterval);
}

void StandAloneFrame::OnMouseMove(wxMouseEvent&) {
  if (dragging_) FollowPointer();
}

void StandAloneFrame::FollowPointer() {
  // The pointer's place on the screen, not the event's: an event's position
  // is relative to where the window stood when the event was made, which a
  // move of our own may have changed since.
  const wxPoint pointer = wxGetMousePosition();
  // Only for a pointer that has moved: a window manager that keeps the
  // window from the target would otherwise get the same request each time.
  if (pointer == followedPointer_) return;
  followedPointer_ = pointer;
  Move(pointer.x - pressPosition_.x - borderX_, pointer.y - pressPosition_.y - borderY_);
}

void StandAloneFrame::EndDrag() {
  dragging_ = false;
  followTimer_.Stop();
  if (HasCapture()) ReleaseMouse();
}

void StandAloneFrame::OnLeftUp(wxMouseEvent& event) {
  const int id = event.GetId();
  if (id >= app::kScenarioLabelFirstId && id < app::kScenarioLabelFirstId + app::kMaxScenarioGroups) {
    const size_t index = static_cast<size_t>(id - app::kScenarioLabelFirstId);
    if (index < scenarioBoxes_.size() && scenarioBoxes_[index]->IsEnabled())
      scenarioBoxes_[index]->SetValue(!scenarioBoxes_[index]->GetValue());
    return;
  }
  pressPosition_ = wxDefaultPosition;
  EndDrag();
}

void StandAloneFrame::OnCaptureLost(wxMouseCaptureLostEvent&) { EndDrag(); }

void StandAloneFrame::OnMaxLength(wxCommandEvent&) {}

void StandAloneFrame::OnCharHook(wxKeyEvent& event) {
  // The toolkit keeps the inputs in order but loses it once the focus
  // leaves the input panel: Tab then goes from the inputs to the run
  // button, the side buttons from top to bottom, and back to the name.
  if (event.GetKeyCode() != WXK_TAB || (event.GetModifiers() & ~wxMOD_SHIFT) != 0) {
    event.Skip();
    return;
  }
  const bool backward = event.ShiftDown();
  wxWindow* focus = FindFocus();
  wxWindow* next = nullptr;
  const auto at = std::find(keyOrder_.begin(), keyOrder_.end(), focus);
  if (focus != nullptr && at != keyOrder_.end()) {
    if (backward)
      next = at == keyOrder_.begin() ? static_cast<wxWindow*>(conditioningBox_) : *(at - 1);
    else
      next = at + 1 == keyOrder_.end() ? static_cast<wxWindow*>(projectField_) : *(at + 1);
  } else if (focus == projectField_ && backward) {
    next = keyOrder_.back();
  } else if (focus == conditioningBox_ && !backward) {
    next = keyOrder_.front();
  }
  if (next == nullptr) {
    event.Skip();
    return;
  }
  next->SetFocus();
}

void StandAloneFrame::SetRunUnderWay(bool underWay) {
  runUnderWay_ = underWay;
  for (const int id : {app::kRunBenchmarkId, app::kExitButtonId})
    if (wxWindow* button = FindWindow(id)) button->Enable(!underWay);
}

void StandAloneFrame::OnClose(wxCloseEvent& event) {
  if (runUnderWay_ && event.CanVeto()) {
    wxLogWarning("%s: the window stays while a run is under way; the tray icon's Stop ends the run",
                 "StandAloneFrame::OnClose");
    event.Veto();
    return;
  }
  RemoveTaskbar();
  Destroy();
}
