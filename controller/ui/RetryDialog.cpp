#include "controller/ui/RetryDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

RetryPromptFactory RetryDialog::Prompts() {
  return [](const wxString& title, const wxString& message, int seconds, int step) {
    return std::unique_ptr<IRetryPrompt>(new RetryDialog(nullptr, title, message, seconds, step));
  };
}

RetryDialog::RetryDialog(wxWindow* parent, const wxString& title, const wxString& message,
                         int seconds, int step)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP, "RetryDialog"),
      message_(message),
      remaining_(seconds),
      step_(step) {
  label_ = new wxStaticText(this, wxID_ANY, "blank blank", wxDefaultPosition, wxDefaultSize, 0,
                            "staticText");
  label_->Wrap(wrapWidth_);
  wxFont font = *wxNORMAL_FONT;
  font.SetPointSize(10);
  font.SetWeight(wxFONTWEIGHT_BOLD);
  label_->SetFont(font);
  auto* icon = new wxStaticBitmap(this, wxID_ANY,
                                  wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX, wxSize(32, 32)),
                                  wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  auto* retry = new wxButton(this, ID_RETRY_BUTTON, "Retry", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  auto* cancel = new wxButton(this, ID_RETRY_CANCEL_BUTTON, "Cancel", wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button");

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(icon, 0, wxLEFT | wxTOP, 10);
  top->Add(label_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(retry, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
  buttons->Add(cancel, 0, wxALL, 5);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(top, 0);
  column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  SetSizer(column);

  // Escape and the close box refuse the retry, as Cancel does; neither may
  // leave the count-down running after the end.
  SetEscapeId(ID_RETRY_CANCEL_BUTTON);
  Bind(wxEVT_TIMER, &RetryDialog::OnTimer, this, TIMER_RETRY_COUNTDOWN);
  Bind(wxEVT_BUTTON, &RetryDialog::OnRetry, this, ID_RETRY_BUTTON);
  Bind(wxEVT_BUTTON, &RetryDialog::OnCancel, this, ID_RETRY_CANCEL_BUTTON);
  Bind(wxEVT_CLOSE_WINDOW, &RetryDialog::OnClose, this);

  UpdateText();
  column->Fit(this);
}

RetryDialog::~RetryDialog() = default;

wxString RetryDialog::GetText() const { return label_->GetLabelText(); }

void RetryDialog::UpdateText() {
  // The error text is shown as it is: an "&" in it marks no mnemonic.
  label_->SetLabel(wxControl::EscapeMnemonics(wxString::Format(
      "%s\n\nAutomatic retry in %d second%s", message_, remaining_, remaining_ == 1 ? "" : "s")));
  label_->Wrap(wrapWidth_);
  if (GetSizer() != nullptr) GetSizer()->Fit(this);
}

void RetryDialog::StartTick() {
  // A negative step would count up for ever; it ticks like a step of one.
  timer_->StartOnce((step_ > 0 ? step_ : 1) * secondMs_);
}

int RetryDialog::ShowModal() {
  timer_ = std::make_unique<wxTimer>(this, TIMER_RETRY_COUNTDOWN);
  StartTick();
  // A dialog made modal by the toolkit takes every click of the program,
  // the tray icon's menu included, so a user's Stop from the tray would be
  // lost while the count-down runs. The dialog keeps the program's other
  // windows disabled and runs a loop of its own instead.
  wxWindowDisabler others(this);
  CentreOnScreen();
  Show();
  Raise();
  wxGUIEventLoop loop;
  loop_ = &loop;
  ending_ = false;
  result_ = DIALOG_RESULT_CANCEL;
  loop.Run();
  loop_ = nullptr;
  Hide();
  return result_;
}

void RetryDialog::EndWithResult(int result) {
  timer_.reset();
  // Only the first end counts: a later one must not end an outer loop.
  if (loop_ == nullptr || ending_) return;
  ending_ = true;
  result_ = result;
  loop_->ScheduleExit(result);
}

void RetryDialog::OnTimer(wxTimerEvent& /*event*/) {
  if (!timer_ || !IsModal()) return;
  remaining_ -= step_ > 0 ? step_ : 1;
  if (remaining_ < 0) {
    EndWithResult(DIALOG_RESULT_RETRY);
    return;
  }
  UpdateText();
  StartTick();
}

void RetryDialog::OnRetry(wxCommandEvent& /*event*/) { EndWithResult(DIALOG_RESULT_RETRY); }

void RetryDialog::OnCancel(wxCommandEvent& /*event*/) { EndWithResult(DIALOG_RESULT_CANCEL); }

void RetryDialog::OnClose(wxCloseEvent& /*event*/) { EndWithResult(DIALOG_RESULT_CANCEL); }
