/*
 * Answers a checkpoint request with status 0 and does nothing else.
 */
#include "harness/actions/ActionCheckpoint.h"

ActionCheckpoint::ActionCheckpoint(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_CHECKPOINT;
}

void ActionCheckpoint::DoWork() { SetStatus(0); }
