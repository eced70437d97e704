#include "controller/ui/HUD.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/display.h>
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

// The room the project, scenario and status values have, in average
// characters of their font: what the display gave them at its own size with
// the usual fonts, so a larger font or display scale widens the display
// instead of cutting the names.
constexpr int kValueCharacters = 20;
// The iteration text that fits beside the version at every font size.
constexpr char kWidestIteration[] = "1/3 (debug)";

// What a text needs in `text`'s font. The toolkit applies a changed font to
// a control only once its window is on the screen, and until then the
// control asks for the room of the default font; the text's own measure
// holds from the start. The width is rounded up as the toolkit rounds a
// label's.
wxSize TextRoom(const wxWindow* text, const wxString& label) {
  return text->GetTextExtent(label) + wxSize(1, 0);
}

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
  values->SetMinSize(wxSize(project_->GetCharWidth() * kValueCharacters, -1));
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
  const wxSize versionRoom = TextRoom(version_, version_->GetLabel());
  wxSize iterationRoom = TextRoom(iteration_, kWidestIteration);
  // Where the two texts, not the product picture, set the line's width, a
  // blank keeps them apart.
  const wxBitmap& picture = product->GetBitmap();
  if (versionRoom.GetWidth() + iterationRoom.GetWidth() > (picture.IsOk() ? picture.GetWidth() : 0))
    iterationRoom.IncBy(iteration_->GetTextExtent(" ").GetWidth(), 0);
  version_->SetMinSize(versionRoom);
  iteration_->SetMinSize(iterationRoom);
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
  // 480 pixels wide, or wider where the font needs it.
  const wxSize size(std::max(kWidth, GetSize().GetWidth()), GetSize().GetHeight());
  SetSize(size);
  SetSizeHints(size, size);
  Layout();
}

bool HUD::Layout() {
  const bool done = wxFrame::Layout();
  // A value is cut to the room it had when it was set: wherever the layout
  // moved it, it is cut again to the room it has now.
  for (wxStaticTextClipped* value : {project_, scenario_, status_})
    if (value != nullptr) value->SetLabel(value->GetLabel());
  return done;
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
  wxImage shape = LoadPicture(shapePath_);
  if (!shape.IsOk()) return;
  // A window that a larger font made larger than the outline gets the
  // outline stretched to its size, rather than losing what lies outside.
  const wxSize size = GetSize();
  const wxSize outline(std::max(size.GetWidth(), shape.GetWidth()), std::max(size.GetHeight(), shape.GetHeight()));
  if (outline != shape.GetSize()) shape.Rescale(outline.GetWidth(), outline.GetHeight(), wxIMAGE_QUALITY_NORMAL);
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
    // The top right corner of the work area, not of the display: panels
    // and trays there stay in sight and within reach of the pointer.
    const wxRect area = WorkArea();
    const wxSize size = GetSize();
    top_ = area.GetTop();
    tickInterval_ = TickInterval(slideTime_, size.GetHeight());
    Move(area.GetRight() + 1 - size.GetWidth(), top_ - size.GetHeight(), wxSIZE_ALLOW_MINUS_ONE);
    ticks_ = 0;
    slideIn_.Start(tickInterval_);
  }
  return wxFrame::Show(true);
}

wxRect HUD::WorkArea() const {
  // The display of the main window; the first one when it has none.
  int index = GetParent() != nullptr ? wxDisplay::GetFromWindow(GetParent()) : wxNOT_FOUND;
  if (index == wxNOT_FOUND) index = 0;
  return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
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
  if (position.y < top_ && StepSlide(position, +1)) return;
  slideIn_.Stop();
  tickInterval_ = 0;
  // A window manager that held the window back leaves it where it is; one
  // that lets it go gets it flush with the edge.
  if (GetPosition().y < top_) Move(position.x, top_, wxSIZE_ALLOW_MINUS_ONE);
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
  if (position.y + size.GetHeight() > top_ && StepSlide(position, -1)) return;
  slideOut_.Stop();
  tickInterval_ = 0;
  Show(false);
}
