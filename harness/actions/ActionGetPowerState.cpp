#include "harness/actions/ActionGetPowerState.h"

#include <wx/log.h>

#include "harness/BatteryInfo.h"

ActionGetPowerState::ActionGetPowerState(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_GET_POWER_STATE;
  Bind(wxEVT_TIMER, &ActionGetPowerState::OnTimerDone, this, TIMER_UNPLUG_POLL);
}

void ActionGetPowerState::ReadRequest(const MessageData& request) {
  request.GetBool("waitforunplug", waitForUnplug_);
}

void ActionGetPowerState::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetDouble("percent", percent_);
  response.SetBool("plugged", plugged_);
  response.SetBool("battery", battery_);
}

void ActionGetPowerState::DoWork() {
  BatteryInfo batteries;
  batteries.Refresh();
  battery_ = batteries.HasBattery();
  plugged_ = batteries.IsOnAC();
  percent_ = batteries.GetChargeRatio(0);
  SetStatus(0);
}

void ActionGetPowerState::Start() {
  DoWork();
  if (waitForUnplug_ && !battery_)
    wxLogVerbose("%s: no battery, so never unplugged: not waiting", "ActionGetPowerState::Start");
  if (!waitForUnplug_ || !battery_) {
    Done();
    return;
  }
  waiting_ = true;
  SetStatusText("Waiting for unplug.");
  StartPoll();
}

void ActionGetPowerState::StartPoll() {
  if (!pollTimer_) pollTimer_ = std::make_unique<wxTimer>(this, TIMER_UNPLUG_POLL);
  pollTimer_->StartOnce(1000);
}

void ActionGetPowerState::OnTimerDone(wxTimerEvent& /*event*/) {
  if (!waiting_) return;
  SetStatusBattery(percent_, plugged_);
  if (plugged_) {
    DoWork();
    StartPoll();
    return;
  }
  wxLogVerbose("%s: unplugged occurred.", "ActionGetPowerState::OnTimerDone");
  FinishWaiting();
}

void ActionGetPowerState::Halt() {
  ActionNormal::Halt();
  if (!waiting_) return;
  wxLogVerbose("%s: halted while waiting for unplug", "ActionGetPowerState::Halt");
  FinishWaiting();
}

void ActionGetPowerState::FinishWaiting() {
  waiting_ = false;
  if (pollTimer_) pollTimer_->Stop();
  Done();
  SetStatusText("");
}
