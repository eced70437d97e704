#pragma once

#include "harness/ActionThread.h"

// The idle request: blocks input, reports "Idle" and completes at once. The
// two times are only echoed back; the controller does the waiting.
class ActionIdle : public ActionThread {
 public:
  ActionIdle(wxEvtHandler* owner, int completionEventId);

  // "waittime" and "measuretime"; absent, 0.
  void ReadRequest(const MessageData& request) override;
  // Adds "waittime" and "measuretime" as read.
  void WriteResponse(MessageData& response) override;
  void DoWork() override;

 private:
  long waitTime_ = 0;
  long measureTime_ = 0;
};
