#include "standalone/MessageBoxSink.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include "common/UnattendedBoxes.h"

namespace app {
namespace {

MessageBoxSink& CurrentSink() {
  static MessageBoxSink sink;
  return sink;
}

bool& AnsweredAtOnce() {
  static bool atOnce = false;
  return atOnce;
}

}  // namespace

void ShowMessageBox(const wxString& text, const wxString& caption, long style) {
  if (CurrentSink()) {
    CurrentSink()(text, caption, style);
    return;
  }
  if (unattended::IsOn() || AnsweredAtOnce()) {
    unattended::ReportBox(text, caption);
    return;
  }
  // The toolkit's own dialog, not the desktop's: it runs in a modal loop of
  // the toolkit, which the program can end when it must end at once.
  wxGenericMessageDialog box(nullptr, text, caption, style);
  box.ShowModal();
}

void AnswerBoxesAtOnce() { AnsweredAtOnce() = true; }

ScopedMessageBoxSink::ScopedMessageBoxSink(MessageBoxSink sink) : previous_(std::move(CurrentSink())) {
  CurrentSink() = std::move(sink);
}

ScopedMessageBoxSink::~ScopedMessageBoxSink() { CurrentSink() = std::move(previous_); }

}  // namespace app
