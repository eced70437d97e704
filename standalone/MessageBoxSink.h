#pragma once

#include <functional>

#include <wx/string.h>

// Every message box of the program goes through here, so that tests can
// record them instead of leaving a modal box open on their display.
namespace app {

using MessageBoxSink = std::function<void(const wxString& text, const wxString& caption, long style)>;

// Shows a modal box with one OK button unless a sink is set; in unattended
// mode (VANTORA_UNATTENDED) or after AnswerBoxesAtOnce, the box's caption
// and text go to the standard error output instead and the box counts as
// answered.
void ShowMessageBox(const wxString& text, const wxString& caption, long style);

// A program that is ending shows no more boxes: nobody may be left waiting
// for an answer.
void AnswerBoxesAtOnce();

// Replaces the sink for the lifetime of the guard.
class ScopedMessageBoxSink {
 public:
  explicit ScopedMessageBoxSink(MessageBoxSink sink);
  ~ScopedMessageBoxSink();
  ScopedMessageBoxSink(const ScopedMessageBoxSink&) = delete;
  ScopedMessageBoxSink& operator=(const ScopedMessageBoxSink&) = delete;

 private:
  MessageBoxSink previous_;
};

}  // namespace app
