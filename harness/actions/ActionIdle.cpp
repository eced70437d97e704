#include "harness/actions/ActionIdle.h"

#include <wx/log.h>

#include "common/Utils.h"

ActionIdle::ActionIdle(wxEvtHandler* owner, int completionEventId) : ActionThread(owner, completionEventId) {
  requestId_ = REQUEST_IDLE;
}

namespace {

// Echoed as read: a value that is no whole number is echoed as 0, never as
// the number its first digits make.
void ReadSeconds(const char* method, const MessageData& request, const char* key, long& seconds) {
  if (!request.HasKey(key) || request.GetLong(key, seconds)) return;
  wxString text;
  request.GetString(key, text);
  wxLogWarning("%s: \"%s\" is not a number of seconds: '%s'; taken as 0", method, key, ShownInLog(text));
  seconds = 0;
}

}  // namespace

void ActionIdle::ReadRequest(const MessageData& request) {
  ReadSeconds("ActionIdle::ReadRequest", request, "waittime", waitTime_);
  ReadSeconds("ActionIdle::ReadRequest", request, "measuretime", measureTime_);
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
