#include "harness/Harness.h"

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "common/HarnessState.h"
#include "common/StatusEvent.h"
#include "common/StatusEventRecord.h"
#include "common/Utils.h"
#include "common/Xml2Schema.h"
#include "harness/ActionFactory.h"
#include "harness/BatteryInfo.h"
#include "harness/actions/ActionReboot.h"
#include "platform/IMachinePower.h"
#include "platform/IPowerSupply.h"
#include "platform/Platform.h"

namespace {
// Below this charge a suspend on battery would not come back: the machine is
// powered off instead.
constexpr double kLowBatteryRatio = 0.07;
}  // namespace

Harness::Harness() {
  Bind(wxEVT_MENU, &Harness::OnActionDone, this, EVENT_ACTION_DONE);
  Bind(wxEVT_SOCKET, &Harness::OnServerEvent, this, HARNESS_CHANNEL_ID);
  Bind(EVENT_TYPE_STATUS, &Harness::OnStatusEvent, this);
  suspendNotices_ = platform::Get<platform::ISuspendNotices>();
  if (suspendNotices_ != nullptr)
    suspendSubscription_ =
        suspendNotices_->Subscribe(this, [this](platform::SuspendNotice notice) { OnSuspendNotice(notice); });
}

Harness::~Harness() {
  if (suspendNotices_ != nullptr) suspendNotices_->Unsubscribe(suspendSubscription_);
  // The search path is built again from BENCHMARK_DIR when next needed.
  Xml2Schema::FreeSearchPath();
  if (busy_ && currentAction_) currentAction_->Halt();
  currentAction_.reset();
  channel_.reset();
}

void Harness::SetMessage(std::unique_ptr<Message> channel) { channel_ = std::move(channel); }

bool Harness::Send(const MessageData& record, bool post) {
  return channel_ && channel_->Send(record, post, 0);
}

void Harness::OnServerEvent(wxSocketEvent& event) {
  if (!channel_) return;
  switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT: {
      // The next controller is heard only once the lost one's run is put in
      // order: its records wait in the socket until then.
      if (orphaned_) {
        ++deferredInputs_;
        break;
      }
      MessageData record;
      if (channel_->Receive(record, 0)) ProcessMessage(record);
      break;
    }
    case wxSOCKET_CONNECTION:
      wxLogVerbose("%s: connection made from controler", "Harness::OnServerEvent");
      break;
    case wxSOCKET_LOST:
      wxLogVerbose("%s: connection from controller lost", "Harness::OnServerEvent");
      // Only a connection that is down is closed. An end with several
      // connections has already taken the lost one out of its list, and the
      // connection 0 it lists now is a controller that is still served.
      if (!channel_->IsConnected(0)) channel_->Disconnect(0);
      DropRunningRequest();
      if (!busy_) PutBackLostRunsState();
      break;
    default:
      break;
  }
}

void Harness::DropRunningRequest() {
  if (!busy_ || !currentAction_ || orphaned_) return;
  // Its answer would reach whichever controller comes next, as the answer
  // to a request that controller never sent.
  wxLogWarning("%s: the controller went while request %d runs; it is halted and not answered",
               "Harness::DropRunningRequest", static_cast<int>(runningRequestId_));
  orphaned_ = true;
  currentAction_->Halt();
}

void Harness::PutBackLostRunsState() {
  // A run lost between its decrypt and encrypt steps would leave the
  // protected files readable, and every later run would fail their hash
  // check: they go back to their encrypted form as the server's start-up
  // would put them.
  if (!ExpandedFileExists(HARNESS_STATE_FILE)) return;
  const wxString path = ExpandFileName(HARNESS_STATE_FILE);
  if (CleanLeftoverHarnessState(HARNESS_STATE_FILE))
    wxLogMessage("%s: the lost controller's decrypted files are encrypted again (%s)", "Harness::PutBackLostRunsState",
                 path);
  else
    wxLogError("%s: the lost controller's harness state could not be put back (%s)", "Harness::PutBackLostRunsState",
               path);
}

void Harness::HearDeferredInput() {
  // One record per input event that waited, as if each came now.
  for (; deferredInputs_ > 0 && channel_; --deferredInputs_) {
    MessageData record;
    if (channel_->Receive(record, 0)) ProcessMessage(record);
  }
  deferredInputs_ = 0;
}

bool Harness::ProcessMessage(const MessageData& record) {
  if (record.IsRequest()) return ProcessRequestMessage(record);
  if (record.IsInterrupt()) return ProcessInterruptMessage(record);
  if (record.IsBattery()) return ProcessBatteryMessage(record);
  wxLogError("%s: Called with invalid message type", "Harness::ProcessMessage");
  return false;
}

bool Harness::ProcessRequestMessage(const MessageData& record) {
  if (!record.IsRequest()) {
    wxLogError("%s: Received a non-request message", "Harness::ProcessRequestMessage");
    return false;
  }
  if (record.GetType() == REQUEST_SET_OPTIONS) {
    SetOptions(record);
    return true;
  }
  std::unique_ptr<Action> action =
      ActionFactory::Create(record, this, EVENT_ACTION_DONE, debug_, version_);
  if (!action) {
    wxLogError("%s: ActionFactory failed to create action for id %d",
               "Harness::ProcessRequestMessage", static_cast<int>(record.GetType()));
    return false;
  }
  if (!Start(std::move(action))) {
    wxLogError("%s: could not start action", "Harness::ProcessRequestMessage");
    return false;
  }
  return true;
}

void Harness::SetOptions(const MessageData& record) {
  bool taken = false;
  bool value = false;
  wxString refusal;
  if (record.GetBool("debug", value)) {
    // Debug mode skips the signature checks of scenario files; a peer that
    // may not switch it on is refused, and told so by the answer, whose
    // text its results then carry.
    if (value && !debugAllowed_) {
      refusal = wxString::Format(
          "debug mode refused: not allowed here (the harness server allows it when started with %s)",
          HARNESS_ALLOW_DEBUG_SWITCH);
      wxLogError("%s: %s", "Harness::SetOptions", refusal);
    } else {
      debug_ = value;
      taken = true;
    }
  }
  if (record.GetBool("verbose", value)) {
    wxLog::SetVerbose(value);
    verbose_ = value;
    taken = true;
  }
  if (debug_) wxLogVerbose("%s: running in DEBUG mode", "Harness::SetOptions");
  if (verbose_) wxLogVerbose("%s: running in VERBOSE mode", "Harness::SetOptions");
  MessageData answer(GetResponseId(REQUEST_SET_OPTIONS));
  answer.SetInt("status", taken && refusal.empty() ? 0 : 1);
  if (!refusal.empty()) answer.SetString("errormessage", refusal);
  Send(answer, true);
}

bool Harness::Start(std::unique_ptr<Action> action) {
  if (busy_) {
    wxLogError("%s: Cannot run request while another is already in progress", "Harness::Start");
    return false;
  }
  currentAction_ = std::move(action);
  busy_ = true;
  runningRequestId_ = currentAction_->GetRequestId();
  currentAction_->Start();
  return true;
}

void Harness::Halt() {
  if (busy_ && currentAction_) currentAction_->Halt();
}

void Harness::Reboot() {
  wxLogMessage("%s: now rebooting system...", "Harness::Reboot");
  ActionReboot reboot(nullptr, EVENT_ACTION_DONE);
  reboot.PostWork();
}

bool Harness::ProcessInterruptMessage(const MessageData& record) {
  if (!record.IsInterrupt()) {
    wxLogError("%s: Received a non-interrupt message", "Harness::ProcessInterruptMessage");
    return false;
  }
  switch (record.GetType()) {
    case INTERRUPT_HALT:
      Halt();
      return true;
    case INTERRUPT_HALT_REBOOT:
      Halt();
      Reboot();
      return true;
    default:
      wxLogError("%s: Called with invalid interrupt message type", "Harness::ProcessInterruptMessage");
      return false;
  }
}

void Harness::OnActionDone(wxCommandEvent& event) {
  if (shuttingDown_ || !currentAction_) return;
  // A completion left over from an earlier action must not answer this one.
  if (static_cast<uint32_t>(event.GetInt()) != runningRequestId_) {
    wxLogWarning("%s: ignored the completion of request %d while request %d runs",
                 "Harness::OnActionDone", event.GetInt(), static_cast<int>(runningRequestId_));
    return;
  }
  MessageData response(GetResponseId(currentAction_->GetRequestId()));
  ProcessResponseMsg(response);
  if (!orphaned_) Send(response, true);
  Finish();
}

bool Harness::ProcessResponseMsg(MessageData& record) {
  if (!record.IsResponse()) {
    wxLogError("%s: Received a non-response message", "Harness::ProcessResponseMsg");
    return false;
  }
  if (!record.IsResponseTo(currentAction_->GetRequestId())) {
    wxLogError("%s: Response ID and action ID do not match", "Harness::ProcessResponseMsg");
    return false;
  }
  currentAction_->WriteResponse(record);
  return true;
}

void Harness::Finish() {
  if (!busy_) return;
  // The answer already sits in the controller's queue: closing the channel
  // before the machine goes away loses nothing.
  if (IsShutdownRequest(runningRequestId_) && channel_) channel_->Disconnect(0);
  if (currentAction_) currentAction_->PostWork();
  // A sleep request returns here after the machine woke up.
  if (channel_ && !channel_->IsConnected(0)) channel_->Connect();
  currentAction_.reset();
  busy_ = false;
  runningRequestId_ = 0;
  if (orphaned_) {
    orphaned_ = false;
    PutBackLostRunsState();
    HearDeferredInput();
  }
}

void Harness::FailCurrentAction(int errorCode) {
  if (!currentAction_) return;
  currentAction_->SetStatus(errorCode);
  currentAction_->SetErrorText(ErrorTable().GetMessage(errorCode));
}

bool Harness::ProcessBatteryMessage(const MessageData& record) {
  if (!record.IsBattery()) {
    wxLogError("%s: Received a non-battery message", "Harness::ProcessBatteryMessage");
    return false;
  }
  if (record.GetType() != BATTERY_STATUS_REQUEST) {
    wxLogError("%s: Called with invalid battery message type", "Harness::ProcessBatteryMessage");
    return false;
  }
  wxLogVerbose("%s: Received battery status request", "Harness::ProcessBatteryMessage");
  SendBatteryStatus(record);
  return true;
}

void Harness::SendBatteryStatus(const MessageData& record) {
  bool batteryRun = false;
  record.GetBool("batteryrun", batteryRun);
  MessageData answer(BATTERY_STATUS_REQUEST);
  // The charge ratio only exists once the batteries were read; a machine
  // without a battery is no failure, only a list that cannot be had is.
  BatteryInfo batteries;
  batteries.Refresh();
  bool plugged = batteries.IsOnAC();
  platform::IPowerSupply* supply = platform::Get<platform::IPowerSupply>();
  if (supply != nullptr && supply->GetAcLineStatus() == platform::AcLineStatus::Online) plugged = true;
  answer.SetDouble("percent", batteries.GetChargeRatio(0));
  answer.SetBool("plugged", plugged);
  answer.SetBool("battery", batteries.HasBattery());
  answer.SetInt("status", 0);
  if (!batteries.IsEnumerated()) {
    answer.SetInt("status", ERROR_BATTERY_STATUS);
    FailCurrentAction(ERROR_BATTERY_STATUS);
    if (busy_ && currentAction_) currentAction_->Halt();
  }
  if (batteryRun && plugged) {
    answer.SetInt("status", ERROR_AC_POWER);
    FailCurrentAction(ERROR_AC_POWER);
    Halt();
  }
  Send(answer, true);
}

void Harness::OnPowerBroadcast(unsigned powerEvent) {
  if (powerEvent != PBT_APMSUSPEND && powerEvent != PBT_APMSTANDBY) return;
  BatteryInfo batteries;
  batteries.Refresh();
  const double ratio = batteries.GetChargeRatio(0);
  wxLogVerbose("%s: system is suspending operation", "Harness::OnPowerBroadcast");
  if (batteries.HasBattery()) {
    wxLogVerbose("%s: current battery level is %.2f", "Harness::OnPowerBroadcast", ratio);
    // A battery that does not tell its capacity reads 0: that is no reason
    // to power the machine off.
    if (ratio < kLowBatteryRatio && batteries.GetTotalFullCharged() > 0) {
      wxLogVerbose("%s: shutting down the system", "Harness::OnPowerBroadcast");
      platform::IMachinePower* power = platform::Get<platform::IMachinePower>();
      if (power != nullptr && power->PowerOff()) {
        Halt();
        shuttingDown_ = true;
        return;
      }
      wxLogVerbose("%s: unable to shutdown the system", "Harness::OnPowerBroadcast");
    }
  }
  if (currentAction_) {
    FailCurrentAction(ERROR_SYSTEM_SLEPT);
    Halt();
  }
}

void Harness::OnSuspendNotice(platform::SuspendNotice notice) {
  if (notice == platform::SuspendNotice::Suspending) {
    OnPowerBroadcast(PBT_APMSUSPEND);
    return;
  }
  wxLogVerbose("%s: system resumed operation", "Harness::OnSuspendNotice");
}

void Harness::OnStatusEvent(StatusEvent& event) {
  StatusEventToMessage(event, statusRecord_);
  Send(statusRecord_, false);
}
