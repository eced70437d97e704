#include "harness/actions/ActionAdminCheck.h"

#include <wx/log.h>

#include "platform/AdminCheck.h"

ActionAdminCheck::ActionAdminCheck(wxEvtHandler* owner, int completionEventId)
    : ActionAdminCheck(owner, completionEventId, &platform::IsUserAdmin) {}

ActionAdminCheck::ActionAdminCheck(wxEvtHandler* owner, int completionEventId, AdminProbe probe)
    : ActionNormal(owner, completionEventId), probe_(std::move(probe)) {
  requestId_ = REQUEST_ADMIN_CHECK;
}

void ActionAdminCheck::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetBool("admin", admin_);
}

void ActionAdminCheck::DoWork() {
  // An exception must not leave the main thread's event handler: a failed
  // system call counts as no administrator rights.
  try {
    admin_ = probe_();
  } catch (const platform::SystemError& error) {
    admin_ = false;
    wxLogError("%s: unable to determine administrator rights, system error %u", "ActionAdminCheck::DoWork",
               static_cast<unsigned>(error.code));
  }
  SetStatus(0);
}
