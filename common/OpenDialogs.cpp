/*
 * Keeps the stack of open modal dialogs through the wxWidgets modal hook: Enter pushes each one as
 * it starts and lets it show, Exit removes it.
 */
#include "common/OpenDialogs.h"

#include <algorithm>

#include <wx/dialog.h>

OpenDialogs::OpenDialogs() { Register(); }

OpenDialogs::~OpenDialogs() { Unregister(); }

void OpenDialogs::EndInnermost() {
  if (open_.empty()) return;
  wxDialog* innermost = open_.back();
  if (innermost->IsModal()) innermost->EndModal(wxID_CANCEL);
}

int OpenDialogs::Enter(wxDialog* dialog) {
  open_.push_back(dialog);
  return wxID_NONE;
}

void OpenDialogs::Exit(wxDialog* dialog) {
  const auto it = std::find(open_.rbegin(), open_.rend(), dialog);
  // The reverse search removes the latest entry for the dialog.
  if (it != open_.rend()) open_.erase(std::next(it).base());
}
