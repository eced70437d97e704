#pragma once

#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>

class wxEventLoopBase;

#include "controller/IRetryPrompt.h"

class wxStaticText;

constexpr int TIMER_RETRY_COUNTDOWN = 5999;
constexpr int ID_RETRY_BUTTON = 6000;
constexpr int ID_RETRY_CANCEL_BUTTON = 6001;

// Asks whether to retry a failed run from its last checkpoint, and retries
// by itself when the count-down has run out. The caller deletes it after
// ShowModal has returned.
class RetryDialog : public wxDialog, public IRetryPrompt {
 public:
  // `seconds` until the retry starts by itself, counted down `step` seconds
  // at a time.
  RetryDialog(wxWindow* parent, const wxString& title, const wxString& message, int seconds,
              int step);
  ~RetryDialog() override;

  // Makes the controller's retry offers as dialogs without a parent.
  static RetryPromptFactory Prompts();

  // Runs until the count-down, a button, the close box or EndWithResult
  // ends it; the program's other windows are disabled meanwhile.
  int ShowModal() override;
  bool IsModal() const override { return loop_ != nullptr; }
  bool IsShown() const override { return wxDialog::IsShown(); }
  // Discards the count-down first, so no tick arrives after the end.
  void EndWithResult(int result) override;

  // How long one second of the count-down lasts; tests shorten it.
  void SetSecondLength(int milliseconds) { secondMs_ = milliseconds; }
  int GetRemaining() const { return remaining_; }
  // The text as shown.
  wxString GetText() const;

 private:
  void UpdateText();
  void StartTick();
  void OnTimer(wxTimerEvent& event);
  void OnRetry(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxString message_;
  int remaining_;
  int step_;
  int wrapWidth_ = 500;
  int secondMs_ = 1000;
  wxStaticText* label_ = nullptr;
  std::unique_ptr<wxTimer> timer_;
  // The loop of ShowModal while it runs.
  wxEventLoopBase* loop_ = nullptr;
  bool ending_ = false;
  int result_ = DIALOG_RESULT_CANCEL;
};
