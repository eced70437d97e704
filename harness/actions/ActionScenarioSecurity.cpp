/*
 * Base of the scenario-guarding actions: ReadRequest keeps a scenario only if it loads, and DoWork
 * either refuses a missing one or passes it to the subclass's DoSecurityWork.
 */
#include "harness/actions/ActionScenarioSecurity.h"

#include "common/ErrorTable.h"

ActionScenarioSecurity::ActionScenarioSecurity(wxEvtHandler* owner, int completionEventId, uint32_t requestId,
                                               bool debug)
    : ActionNormal(owner, completionEventId) {
  requestId_ = requestId;
  SetDebug(debug);
  SetErrorText(wxString());
  CreateStatusAnimation("Integrity Check", 2000);
}

ActionScenarioSecurity::~ActionScenarioSecurity() = default;

void ActionScenarioSecurity::ReadRequest(const MessageData& request) {
  wxString text;
  request.GetString("scenario", text);
  scenario_ = std::make_unique<Scenario>();
  // The second argument is true outside debug mode. A failed load drops the scenario, so DoWork
  // takes the refusal path.
  if (!scenario_->Load(text, !IsDebug())) scenario_.reset();
}

void ActionScenarioSecurity::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  if (GetStatus() <= 0 && !GetErrorText().empty()) response.SetString("errormessage", GetErrorText());
}

void ActionScenarioSecurity::DoWork() {
  // Input is blocked before the check, so it is blocked on the refusal path too.
  BlockInput(true);
  if (!scenario_) {
    SetStatus(ERROR_LOAD_SCENARIO);
    SetErrorText("Failed to load scenario");
    return;
  }
  SetStatusScenario(scenario_->GetName());
  DoSecurityWork(*scenario_);
}
