#pragma once

#include "harness/ActionNormal.h"

// Whether a volume with the label the controller names ("label") is present,
// such as a disc in the drive. The verdict goes into "volumestatus" (0, or
// ERROR_VOLUME_NOT_FOUND); "status" is always 0.
class ActionVolumeCheck : public ActionNormal {
 public:
  ActionVolumeCheck(wxEvtHandler* owner, int completionEventId);

  void ReadRequest(const MessageData& request) override;
  void WriteResponse(MessageData& response) override;
  // Nothing to release: the check blocks no input.
  void Halt() override {}
  // A failed query counts as no such volume.
  void DoWork() override;

 private:
  wxString label_;
  int verdict_ = 0;
};
