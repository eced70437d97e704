#pragma once

#include <wx/thread.h>

class ActionThread;

// The worker thread of an ActionThread: runs its DoWork, then posts the
// end event (a menu command with the completion event id) to the action.
// Joinable; the action waits for it and deletes it.
//
// Log lines of the work are handed to the main thread as events posted to
// the action, behind whatever the work reported before them.
class ThreadRunner : public wxThread {
 public:
  ThreadRunner(ActionThread* action, int completionEventId);

 protected:
  ExitCode Entry() override;
  void OnExit() override;

 private:
  ActionThread* action_;
  int completionEventId_;
};
