#pragma once

#include "harness/actions/ActionScenarioSecurity.h"

// The "security" step: checks the SHA-1 hashes of the files the scenario
// lists. Debug mode skips the check.
class ActionCheckSecurity : public ActionScenarioSecurity {
 public:
  ActionCheckSecurity(wxEvtHandler* owner, int completionEventId, bool debug);

 protected:
  void DoSecurityWork(Scenario& scenario) override;
};
