/*
 * Runs on the action's worker thread. DoWork runs GetSysDesc, which asks SysDesController for the
 * document text and parses it into description_. WriteResponse formats that document only when
 * obtained_ is set.
 */
#include "harness/actions/ActionGetSystemDescription.h"

#include <wx/log.h>

#include "sysdesc/SysDesController.h"

ActionGetSystemDescription::ActionGetSystemDescription(wxEvtHandler* owner, int completionEventId)
    : ActionThread(owner, completionEventId) {
  requestId_ = REQUEST_SYSTEM_INFO;
  CreateStatusAnimation("Collecting System Info", 2000);
}

// Waits for the worker before the members it writes are destroyed.
ActionGetSystemDescription::~ActionGetSystemDescription() { JoinWorker(); }

void ActionGetSystemDescription::ReadRequest(const MessageData& request) {
  request.GetBool("nosysinfo", noSysInfo_);
  request.GetBool("debug", debugRequest_);
}

void ActionGetSystemDescription::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetString("doc", obtained_ ? description_.ToString(true) : wxString());
}

void ActionGetSystemDescription::DoWork() {
  BlockInput(true);
  SetStatus(GetSysDesc() ? 0 : 1);
}

bool ActionGetSystemDescription::GetSysDesc() {
  // Cleared first, so a failed query answers an empty doc rather than an earlier one.
  obtained_ = false;
  // Only both flags together skip the full query: nosysinfo alone, or debug alone, still gives
  // full = true.
  const bool full = !(noSysInfo_ && debugRequest_);
  SysDesController controller;
  if (!controller.QuerySysDesc(full)) {
    // The status stays 1; the text says which library failed and why, so
    // that the run's error names it instead of an unknown code.
    SetErrorText(controller.GetFailureText());
    wxLogError("%s: %s", "ActionGetSystemDescription::GetSysDesc", controller.GetFailureText());
    return false;
  }
  description_.SetEncoding("UTF-8");
  if (!description_.LoadString(controller.GetDocumentText(), true)) {
    wxLogVerbose("%s: system description returned invalid results", "ActionGetSystemDescription::GetSysDesc");
    SetErrorText("The system description is not a valid document");
    return false;
  }
  obtained_ = true;
  return true;
}
