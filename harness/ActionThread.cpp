/*
 * Runs DoWork on a ThreadRunner that posts EVENT_ACTION_DONE back to this action. The main thread
 * then joins the worker before calling Done.
 */
#include "harness/ActionThread.h"

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "harness/ThreadRunner.h"

ActionThread::ActionThread(wxEvtHandler* owner, int completionEventId)
    : Action(owner, completionEventId) {
  Bind(wxEVT_MENU, &ActionThread::OnThreadDone, this, EVENT_ACTION_DONE);
}

ActionThread::~ActionThread() { JoinWorker(); }

void ActionThread::Start() {
  runner_ = std::make_unique<ThreadRunner>(this, EVENT_ACTION_DONE);
  // On failure the runner is dropped first, so a later JoinWorker does not wait on a thread that
  // never ran.
  if (runner_->Run() != wxTHREAD_NO_ERROR) {
    runner_.reset();
    wxLogError("%s: could not start the worker thread", "ActionThread::Start");
    SetStatus(ERROR_HARNESS_UNKNOWN);
    SetErrorText(ErrorTable().GetMessage(ERROR_HARNESS_UNKNOWN));
    Done();
  }
}

void ActionThread::Halt() {
  BlockInput(false);
  JoinWorker();
}

void ActionThread::JoinWorker() {
  if (!runner_) return;
  runner_->Wait();
  runner_.reset();
}

void ActionThread::OnThreadDone(wxCommandEvent& /*event*/) {
  JoinWorker();
  Done();
}
