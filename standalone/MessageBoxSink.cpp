#include "standalone/MessageBoxSink.h"

#include <wx/msgdlg.h>

#include "common/UnattendedBoxes.h"

namespace app {
namespace {

MessageBoxSink& CurrentSink() {
  static MessageBoxSink sink;
  return sink;
}

}  // namespace

void ShowMessageBox(const wxString& text, const wxString& caption, long style) {
  if (CurrentSink()) {
    CurrentSink()(text, caption, style);
    return;
  }
  if (unattended::IsOn()) {
    unattended::ReportBox(text, caption);
    return;
  }
  wxMessageBox(text, caption, style);
}

ScopedMessageBoxSink::ScopedMessageBoxSink(MessageBoxSink sink) : previous_(std::move(CurrentSink())) {
  CurrentSink() = std::move(sink);
}

ScopedMessageBoxSink::~ScopedMessageBoxSink() { CurrentSink() = std::move(previous_); }

}  // namespace app
