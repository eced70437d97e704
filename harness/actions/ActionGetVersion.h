#pragma once

#include "harness/ActionNormal.h"

// Tells the controller which harness version serves it ("version").
class ActionGetVersion : public ActionNormal {
 public:
  ActionGetVersion(wxEvtHandler* owner, int completionEventId);

  // The harness's version text; the factory sets it right after construction.
  void SetVersion(const wxString& version) { version_ = version; }

  void WriteResponse(MessageData& response) override;
  void DoWork() override;

 private:
  wxString version_;
};
