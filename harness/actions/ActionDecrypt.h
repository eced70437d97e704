#pragma once

#include "harness/actions/ActionScenarioSecurity.h"

// The "decrypt" step: decrypts the scenario's encrypted files and records
// them in the harness state file, so that a crash or reboot before the
// "encrypt" step cannot leave them in plain form. The record is written
// before the first file is decrypted, and keeps what an earlier "decrypt"
// without its "encrypt" recorded. A state file there that cannot be believed
// (unreadable, or failing its signature) is left as it is and stops the step
// with 1012 before anything is decrypted.
class ActionDecrypt : public ActionScenarioSecurity {
 public:
  ActionDecrypt(wxEvtHandler* owner, int completionEventId, bool debug);

 protected:
  void DoSecurityWork(Scenario& scenario) override;
};
