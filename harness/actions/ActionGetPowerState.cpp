/*
 * DoWork takes one battery reading into the three answered fields, and Start either answers at
 * once or begins a one-second poll. A wait can end in three ways: a poll that finds the machine
 * off AC, a halt, or a missing clock. Each of these goes through FinishWaiting, the only path that
 * completes a wait.
 */
#include "harness/actions/ActionGetPowerState.h"

#include <chrono>

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "harness/BatteryInfo.h"

ActionGetPowerState::ActionGetPowerState(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId), pollTimer_(this, TIMER_UNPLUG_POLL) {
  requestId_ = REQUEST_GET_POWER_STATE;
  // The poll timer's events come back to this action by id, so OnTimerDone handles only those.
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
  // Without a battery plugged_ would never turn false, so a wait would never end; a request that
  // did not ask to wait is answered here too.
  if (!waitForUnplug_ || !battery_) {
    Done();
    return;
  }
  waiting_ = true;
  SetStatusText("Waiting for unplug.");
  StartPoll();
}

void ActionGetPowerState::StartPoll() {
  if (pollTimer_.Start(std::chrono::seconds(1))) return;
  wxLogError("%s: no steady clock to pace the wait for unplug", "ActionGetPowerState::StartPoll");
  SetStatus(ERROR_BATTERY_STATUS);
  FinishWaiting();
}

void ActionGetPowerState::OnTimerDone(wxTimerEvent& /*event*/) {
  // Ignores a late event after FinishWaiting and a tick that comes before the steady clock counts
  // the full second.
  if (!waiting_ || !pollTimer_.Expired()) return;
  // Shows the reading taken before this tick, then reads again while on AC. An unplug found by
  // that new reading is only acted on at the next tick, which then answers with it.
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
  // Outside a wait, Start has already completed the action, so a halt adds nothing here.
  if (!waiting_) return;
  wxLogVerbose("%s: halted while waiting for unplug", "ActionGetPowerState::Halt");
  FinishWaiting();
}

void ActionGetPowerState::FinishWaiting() {
  waiting_ = false;
  pollTimer_.Stop();
  Done();
  SetStatusText("");
}
