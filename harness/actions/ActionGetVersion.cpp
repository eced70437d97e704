/*
 * Answers the version text set after construction; the work only sets status 0, so an unset
 * version answers empty.
 */
#include "harness/actions/ActionGetVersion.h"

ActionGetVersion::ActionGetVersion(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_GET_VERSION;
}

void ActionGetVersion::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetString("version", version_);
}

void ActionGetVersion::DoWork() { SetStatus(0); }
