#pragma once

#include <cstdint>
#include <memory>

#include "harness/ActionNormal.h"
#include "harness/Scenario.h"

// What the three actions that guard a scenario's files share: the scenario
// from the request, the start of their work and their response.
class ActionScenarioSecurity : public ActionNormal {
 public:
  // `debug` decides whether the request's scenario must carry a valid
  // signature, so it is known before the request is read.
  ActionScenarioSecurity(wxEvtHandler* owner, int completionEventId, uint32_t requestId, bool debug);
  ~ActionScenarioSecurity() override;

  // "scenario": the scenario document as text. One that does not load
  // (or, outside debug mode, is not signed) leaves no scenario.
  void ReadRequest(const MessageData& request) override;
  // "status", and "errormessage" whenever the status is above 0 or there is
  // an error text.
  void WriteResponse(MessageData& response) override;

  // Blocks input (released by Done), refuses a missing scenario with 1002,
  // shows the scenario's name, then does the action's own work.
  void DoWork() final;

 protected:
  virtual void DoSecurityWork(Scenario& scenario) = 0;

 private:
  std::unique_ptr<Scenario> scenario_;
};
