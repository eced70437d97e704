#include "controller/ui/HUD.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/region.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/FileSizeLimits.h"
#include "common/ProductInfo.h"
#include "common/Utils.h"
#include "controller/ui/ProgressBar.h"
#include "controller/ui/wxStaticTextClipped.h"

namespace {

// A missing or unreadable picture leaves an empty one in its place.
wxImage LoadPicture(const wxString& path) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
  if (!CheckPictureFile("LoadPicture", path)) return wxImage();
  wxLogNull quiet;
  wxImage image;
  if (wxFileExists(path)) image.LoadFile(path, wxBITMAP_TYPE_ANY, 0);
  return image;
}

wxBitmap ToBitmap(const wxImage& image) { return image.IsOk() ? wxBitmap(image) : wxBitmap(); }

}  // namespace

HUD::HUD(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Vantora 2012 HUD", wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxTRANSPARENT_WINDOW | wxSTAY_ON_TOP | wxFRAME_SHAPED | wxFRAME_NO_TASKBAR,
              "frame"),
      logoPath_(ExpandPath("%BENCHMARK_DIR%/Images/hud-logo.png")),
      productPath_(ExpandPath("%BENCHMARK_DIR%/Images/hud-vantora-white.png")),
      shapePath_(ExpandPath("%BENCHMARK_DIR%/Images/hud-overlap.png")),
      slideIn_(this, kSlideInTimerId),
      slideOut_(this, kSlideOutTimerId) {
  // A darker grey than the original display's (125, 125, 124), on which its
  // white texts reached only about 4.1:1; this one gives them over 5:1.
  SetBackgroundColour(wxColour(kBackgroundRed, kBackgroundGreen, kBackgroundBlue));
  SetForegroundColour(wxColour("white"));
  Bind(wxEVT_TIMER, &HUD::OnSlideInTimer, this, kSlideInTimerId);
  Bind(wxEVT_TIMER, &HUD::OnSlideOutTimer, this, kSlideOutTimerId);
  Bind(wxEVT_CLOSE_WINDOW, &HUD::OnClose, this);
  BuildLayout();
  SetTransparent(static_cast<wxByte>(opacity_ * 255));
  ApplyShape();
}

HUD::~HUD() {
  slideIn_.Stop();
  slideOut_.Stop();
}

void HUD::OnClose(wxCloseEvent& event) {
  // The application makes one display for all runs of its life: one closed
  // by the window manager (Alt+F4) would leave every later run without it.
  // Only the program itself closes it, with force.
  if (event.CanVeto()) {
    event.Veto();
    return;
  }
  Destroy();
}

void HUD::BuildLayout() {
  auto* logo = new wxStaticBitmap(this, wxID_ANY, ToBitmap(LoadPicture(logoPath_)));
  auto* product = new wxStaticBitmap(this, wxID_ANY, ToBitmap(LoadPicture(productPath_)));

  group_ = new wxStaticBox(this, wxID_ANY, wxString());
  auto* groupSizer = new wxStaticBoxSizer(group_, wxVERTICAL);
  auto* labels = new wxBoxSizer(wxVERTICAL);
  auto* values = new wxBoxSizer(wxVERTICAL);
  const char* names[] = {"Project:", "Scenario:", "Status:"};
  wxStaticTextClipped** fields[] = {&project_, &scenario_, &status_};
  for (int i = 0; i < 3; ++i) {
    const int sides = wxEXPAND | wxLEFT | wxRIGHT | (i < 2 ? wxBOTTOM : 0);
    labels->Add(new wxStaticText(this, wxID_ANY, names[i]), 0, sides, border_);
    *fields[i] = new wxStaticTextClipped(this, wxID_ANY, wxString());
    values->Add(*fields[i], 0, sides, border_);
  }
  auto* labelled = new wxBoxSizer(wxHORIZONTAL);
  labelled->Add(labels, 0, wxEXPAND | wxLEFT | wxRIGHT, border_);
  labelled->Add(values, 1, wxEXPAND | wxLEFT | wxRIGHT, border_);
  groupSizer->Add(labelled, 0);

  version_ = new wxStaticText(this, wxID_ANY, wxString::Format("%s (%s bit)", product::kVersion, product::kBitness));
  iteration_ = new wxStaticText(this, wxID_ANY, "Unknown", wxDefaultPosition, wxDefaultSize,
                                wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  for (wxStaticText* text : {version_, iteration_}) {
    wxFont font = text->GetFont();
    font.SetPointSize(8);
    text->SetFont(font);
    // In the display's white, as the other texts: the toolkit's own dark
    // text colour is hard to read on its grey.
    text->SetForegroundColour(GetForegroundColour());
  }
  auto* versionLine = new wxBoxSizer(wxHORIZONTAL);
  versionLine->Add(version_, 0);
  versionLine->Add(iteration_, 1);

  progress_ = new ProgressBar(this, wxID_ANY, 100, 0, wxPoint(0, 0), wxSize(-1, 14), wxTAB_TRAVERSAL,
                              "progressbar");
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(product, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border_);
  right->Add(versionLine, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border_);
  right->Add(progress_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border_);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->AddSpacer(8);
  top->Add(logo, 0, wxEXPAND | wxTOP | wxBOTTOM, 7);
  top->Add(3, 3);
  top->Add(right, 0, wxALL, border_);
  top->Add(groupSizer, 1, wxRIGHT | wxBOTTOM, 6);

  SetSizer(top);
  Fit();
  const int height = GetSize().GetHeight();
  SetSize(480, height);
  SetSizeHints(wxSize(480, height), wxSize(480, height));
  Layout();
}

wxRegion HUD::ShapeRegion(const wxImage& shape) {
  if (!shape.IsOk()) return wxRegion();
  // At 15 bits a colour keeps the top five bits of each channel, so a
  // colour very close to black counts as black.
  wxImage reduced = shape.Copy();
  unsigned char* data = reduced.GetData();
  const size_t bytes = static_cast<size_t>(reduced.GetWidth()) * reduced.GetHeight() * 3;
  for (size_t i = 0; i < bytes; ++i) data[i] &= 0xF8;
  if (reduced.HasAlpha()) reduced.ClearAlpha();
  return wxRegion(wxBitmap(reduced), *wxBLACK, 0);
}

void HUD::ApplyShape() {
  const wxImage shape = LoadPicture(shapePath_);
  if (!shape.IsOk()) return;
  SetShape(ShapeRegion(shape));
}

wxString HUD::GetIterationText() const { return iteration_->GetLabel(); }

void HUD::SetValue(wxStaticTextClipped* label, const wxString& text) {
  if (label == nullptr) return;
  // Status records come far more often than the screen can show them, most
  // of them with the text already shown: an unchanged text costs nothing,
  // and a changed one is repainted with whatever else changed in the same
  // turn of the event loop.
  if (label->GetLabel() == text) return;
  label->SetLabel(text);
  label->Refresh();
  group_->Refresh();
}

void HUD::SetProject(const wxString& text) { SetValue(project_, text); }
void HUD::SetScenario(const wxString& text) { SetValue(scenario_, text); }
void HUD::SetStatus(const wxString& text) { SetValue(status_, text); }

void HUD::SetProgress(int value) {
  const int range = progress_->GetRange();
  const int before = progress_->GetValue();
  progress_->SetValue(value > range ? range : (value < 0 ? 0 : value));
  if (progress_->GetValue() != before) progress_->Refresh();
}

void HUD::SetIteration(int current, int total, bool debug) {
  const wxString text = wxString::Format("%d/%d", current, total) + (debug ? " (debug)" : "");
  if (iteration_->GetLabel() != text) iteration_->SetLabel(text);
}

int HUD::TickInterval(int slideTime, int height) {
  // A window taller than the slide is long in milliseconds still moves one
  // pixel per millisecond instead of spinning without a pause.
  if (height <= 0) return 1;
  const int interval = slideTime / height;
  return interval > 0 ? interval : 1;
}

bool HUD::Show(bool show) {
  if (!show) return wxFrame::Show(false);
  if (slideOut_.IsRunning()) slideOut_.Stop();
  if (!IsShown()) {
    const wxSize display = wxGetDisplaySize();
    const wxSize size = GetSize();
    tickInterval_ = TickInterval(slideTime_, size.GetHeight());
    Move(display.GetWidth() - size.GetWidth(), -size.GetHeight(), wxSIZE_ALLOW_MINUS_ONE);
    ticks_ = 0;
    slideIn_.Start(tickInterval_);
  }
  return wxFrame::Show(true);
}

bool HUD::SlideOut() {
  if (slideIn_.IsRunning()) slideIn_.Stop();
  if (IsShown()) {
    tickInterval_ = TickInterval(slideTime_, GetSize().GetHeight());
    ticks_ = 0;
    slideOut_.Start(tickInterval_);
  }
  return true;
}

void HUD::OnSlideInTimer(wxTimerEvent& /*event*/) {
  const wxPoint position = GetPosition();
  // Below the edge already (moved by someone else) counts as arrived.
  if (position.y < 0 && StepSlide(position, +1)) return;
  slideIn_.Stop();
  tickInterval_ = 0;
  // A window manager that held the window back leaves it where it is; one
  // that lets it go gets it flush with the edge.
  if (GetPosition().y < 0) Move(position.x, 0, wxSIZE_ALLOW_MINUS_ONE);
}

bool HUD::StepSlide(const wxPoint& position, int dy) {
  // A window manager may clamp or ignore the moves: a move that changed
  // nothing, or more ticks than the window has rows, ends the slide.
  if (ticks_ > GetSize().GetHeight()) return false;
  ++ticks_;
  Move(position.x, position.y + dy, wxSIZE_ALLOW_MINUS_ONE);
  if (GetPosition() == position) return false;
  Refresh();
  Update();
  return true;
}

void HUD::OnSlideOutTimer(wxTimerEvent& /*event*/) {
  const wxPoint position = GetPosition();
  const wxSize size = GetSize();
  if (position.y + size.GetHeight() > 0 && StepSlide(position, -1)) return;
  slideOut_.Stop();
  tickInterval_ = 0;
  Show(false);
}
