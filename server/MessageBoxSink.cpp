#include "server/MessageBoxSink.h"

#include <wx/msgdlg.h>

MessageBoxFunction& MessageBoxSink() {
  static MessageBoxFunction sink;
  return sink;
}

int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
  if (MessageBoxSink()) return MessageBoxSink()(text, caption, style, parent);
  return wxMessageBox(text, caption, style, parent);
}
