#pragma once

#include "harness/actions/ActionScenarioSecurity.h"

// The "encrypt" step: puts the encrypted form of the scenario's files back
// and takes them out of the harness state file, which goes when it lists
// nothing else. A state file that cannot be read or fails its signature is
// left as it is, and the step answers 1013.
class ActionEncrypt : public ActionScenarioSecurity {
 public:
  ActionEncrypt(wxEvtHandler* owner, int completionEventId, bool debug);

 protected:
  void DoSecurityWork(Scenario& scenario) override;
};
