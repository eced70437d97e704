#pragma once

#include <memory>

#include "harness/ActionNormal.h"
#include "harness/BatteryInfo.h"

// Answers the charge and the wear of every battery of the machine, each
// battery's own and all of them together.
class ActionGetBatteryCondition : public ActionNormal {
 public:
  ActionGetBatteryCondition(wxEvtHandler* owner, int completionEventId);

  // After the base keys: "plugged", "battery", "overallpercent",
  // "batterycount", then "percent<i>" and "wear<i>" of battery i from 1.
  void WriteResponse(MessageData& response) override;
  // The work completes the action itself.
  void Start() override;
  void DoWork() override;

 private:
  // Read by DoWork; null before.
  std::unique_ptr<BatteryInfo> batteries_;
};
