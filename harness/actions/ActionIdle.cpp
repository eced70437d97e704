#include "harness/actions/ActionIdle.h"

ActionIdle::ActionIdle(wxEvtHandler* owner, int completionEventId) : ActionThread(owner, completionEventId) {
  requestId_ = REQUEST_IDLE;
}

void ActionIdle::ReadRequest(const MessageData& request) {
  request.GetLong("waittime", waitTime_);
  request.GetLong("measuretime", measureTime_);
}

void ActionIdle::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetLong("waittime", waitTime_);
  response.SetLong("measuretime", measureTime_);
}

void ActionIdle::DoWork() {
  BlockInput(true);
  SetStatus(0);
  SetStatusText("Idle");
}
