#include "server/MessageBoxSink.h"

#include <wx/msgdlg.h>

#include "common/UnattendedBoxes.h"

MessageBoxFunction& MessageBoxSink() {
  static MessageBoxFunction sink;
  return sink;
}

int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
  if (MessageBoxSink()) return MessageBoxSink()(text, caption, style, parent);
  if (unattended::IsOn()) {
    unattended::ReportBox(text, caption);
    return wxOK;
  }
  return wxMessageBox(text, caption, style, parent);
}
