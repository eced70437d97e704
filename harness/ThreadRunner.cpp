#include "harness/ThreadRunner.h"

#include <string>

#include <wx/log.h>

#include "harness/ActionThread.h"

namespace {

// The worker's log target: each line is logged again on the main thread, in
// the action's own event order.
class HandOverLog : public wxLog {
 public:
  explicit HandOverLog(wxEvtHandler* action) : action_(action) {}

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& /*info*/) override {
    action_->CallAfter([level, text = msg.ToStdWstring()] { wxLogGeneric(level, "%s", wxString(text)); });
  }

 private:
  wxEvtHandler* action_;
};

}  // namespace

ThreadRunner::ThreadRunner(ActionThread* action, int completionEventId)
    : wxThread(wxTHREAD_JOINABLE), action_(action), completionEventId_(completionEventId) {}

wxThread::ExitCode ThreadRunner::Entry() {
  HandOverLog log(action_);
  wxLog::SetThreadActiveTarget(&log);
  action_->DoWork();
  wxLog::SetThreadActiveTarget(nullptr);
  return 0;
}

void ThreadRunner::OnExit() {
  action_->QueueEvent(new wxCommandEvent(wxEVT_MENU, completionEventId_));
}
