/*
 * Reports power and battery condition. Start calls DoWork directly, and DoWork takes a fresh
 * BatteryInfo snapshot and finishes with Done. WriteResponse writes the snapshot out as plugged,
 * battery, overall, and per-battery charge and wear values.
 */
#include "harness/actions/ActionGetBatteryCondition.h"

ActionGetBatteryCondition::ActionGetBatteryCondition(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_GET_BATTERY_CONDITION;
}

void ActionGetBatteryCondition::Start() { DoWork(); }

void ActionGetBatteryCondition::DoWork() {
  batteries_ = std::make_unique<BatteryInfo>();
  batteries_->Refresh();
  SetStatus(0);
  Done();
}

void ActionGetBatteryCondition::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  // Without a snapshot, only the base fields are written.
  if (!batteries_) return;
  response.SetBool("plugged", batteries_->IsOnAC());
  response.SetBool("battery", batteries_->HasBattery());
  response.SetDouble("overallpercent", batteries_->GetChargeRatio(0));
  const int count = batteries_->GetBatteryCount();
  response.SetInt("batterycount", count);
  // Batteries are numbered from 1, and index 0 above gives the overall ratio. For example, a count
  // of 2 writes percent1, wear1, percent2 and wear2.
  for (int i = 1; i <= count; ++i) {
    response.SetDouble(wxString::Format("%s%d", "percent", i), batteries_->GetChargeRatio(i));
    response.SetDouble(wxString::Format("%s%d", "wear", i), batteries_->GetWearRatio(i));
  }
}
