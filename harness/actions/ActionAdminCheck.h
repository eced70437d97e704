#pragma once

#include <functional>

#include "harness/ActionNormal.h"

// Tells the controller whether the harness runs with administrator rights
// ("admin").
class ActionAdminCheck : public ActionNormal {
 public:
  // Answers whether the process may administer the machine; may throw
  // platform::SystemError like platform::IsUserAdmin, which is what the harness asks.
  using AdminProbe = std::function<bool()>;

  ActionAdminCheck(wxEvtHandler* owner, int completionEventId);
  ActionAdminCheck(wxEvtHandler* owner, int completionEventId, AdminProbe probe);

  void WriteResponse(MessageData& response) override;
  // Status 0 always: rights that cannot be determined are reported as
  // missing, with the system error logged.
  void DoWork() override;

 private:
  AdminProbe probe_;
  bool admin_ = false;
};
