#pragma once

#include <vector>

#include <wx/modalhook.h>

class wxDialog;

// The modal dialogs a program shows (message boxes, an About dialog) each
// run a loop of their own inside the call that showed them. This keeps
// the ones that are open, innermost last, so that a program that must end
// can end them first: it may free what their callers use only once they
// have returned. Main thread only; registered while it lives.
class OpenDialogs : public wxModalDialogHook {
 public:
  OpenDialogs();
  ~OpenDialogs() override;
  OpenDialogs(const OpenDialogs&) = delete;
  OpenDialogs& operator=(const OpenDialogs&) = delete;

  bool AnyOpen() const { return !open_.empty(); }
  // Ends the innermost open dialog as its Cancel would; an outer one is
  // ended once that one has returned (ending an outer loop first would end
  // the inner one's instead).
  void EndInnermost();

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  std::vector<wxDialog*> open_;
};
