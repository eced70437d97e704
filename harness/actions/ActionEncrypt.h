#pragma once

#include "harness/actions/ActionScenarioSecurity.h"

// The "encrypt" step: puts the encrypted form of the scenario's files back
// and takes them out of the harness state file, which goes when it lists
// nothing else.
class ActionEncrypt : public ActionScenarioSecurity {
 public:
  ActionEncrypt(wxEvtHandler* owner, int completionEventId, bool debug);

 protected:
  void DoSecurityWork(Scenario& scenario) override;
};
