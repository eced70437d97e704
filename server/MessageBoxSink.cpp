#include "server/MessageBoxSink.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include "common/UnattendedBoxes.h"

namespace {

bool& AnsweredAtOnce() {
  static bool atOnce = false;
  return atOnce;
}

}  // namespace

MessageBoxFunction& MessageBoxSink() {
  static MessageBoxFunction sink;
  return sink;
}

int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
  if (MessageBoxSink()) return MessageBoxSink()(text, caption, style, parent);
  if (unattended::IsOn() || AnsweredAtOnce()) {
    unattended::ReportBox(text, caption);
    return wxOK;
  }
  // The toolkit's own dialog, not the desktop's: it runs in a modal loop of
  // the toolkit, which the server can end when it must end at once.
  wxGenericMessageDialog box(parent, text, caption, style);
  return box.ShowModal() == wxID_OK ? wxOK : wxCANCEL;
}

void AnswerBoxesAtOnce() { AnsweredAtOnce() = true; }
