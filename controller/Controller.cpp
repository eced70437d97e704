/*
 * Runs the controller's state machine. Initialize builds one state object per transition id and
 * enters Ready. Transition then leaves the current state, enters the target, and keeps following
 * any transition that Enter returns until a state settles. Socket input from the channel goes
 * through ProcessResponseMessage, which logs harness log lines, passes status records to the event
 * sink and hands answers to the current state; the transition that state returns drives the next
 * move, and state timers do the same through ProcessTimer. Error codes, the last answer and the
 * stop and disconnect flags travel between the controller and its states in the shared
 * ControllerState. The transitions_ counter lets Transition and Suspend notice when a handler they
 * called has already moved the controller.
 */
#include "controller/Controller.h"

#include <utility>

#include <wx/log.h>

#include "common/BufferLog.h"
#include "common/StateChangedEvent.h"
#include "common/StatusEvent.h"
#include "common/StatusEventRecord.h"
#include "common/ErrorTable.h"
#include "common/Message.h"
#include "common/MessageData.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "common/Xml2Schema.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "controller/states/BatteryState.h"
#include "controller/states/ConnectedState.h"
#include "controller/states/DoneState.h"
#include "controller/states/ErrorState.h"
#include "controller/states/ReadyState.h"
#include "controller/states/ReconnectState.h"
#include "controller/states/RunningState.h"

Controller::Controller(wxEvtHandler* sink, ControllerServices services)
    : IController(sink, std::move(services)),
      plan_(std::make_unique<Aggregation>()),
      state_(std::make_unique<ControllerState>()),
      results_(std::make_unique<ResultsFile>()) {
  // Records and timers reach the controller only through these two bindings, each filtered by its
  // id; a socket or timer with another id is not handled here.
  Bind(wxEVT_SOCKET, &Controller::OnResponseData, this, CONTROLLER_CHANNEL_ID);
  Bind(wxEVT_TIMER, &Controller::OnStateTimer, this, TIMER_STATE);
}

Controller::~Controller() {
  // The next run may live under another BENCHMARK_DIR; its schemas are
  // looked up afresh.
  Xml2Schema::FreeSearchPath();
  // The states were built with a reference to this controller, so they are destroyed before the
  // channel, results, plan and state they may reach through it.
  DeleteStates();
  channel_.reset();
  results_.reset();
  plan_.reset();
  state_.reset();
}

bool Controller::Initialize() {
  // Calling Initialize again drops the earlier states and starts over in Ready.
  DeleteStates();
  IController& self = *this;
  states_[TRANSITION_READY] = std::make_unique<ReadyState>(self);
  states_[TRANSITION_CONNECTED] = std::make_unique<ConnectedState>(self);
  states_[TRANSITION_RECONNECT] = std::make_unique<ReconnectState>(self);
  states_[TRANSITION_RUNNING] = std::make_unique<RunningState>(self);
  states_[TRANSITION_BATTERY] = std::make_unique<BatteryState>(self);
  states_[TRANSITION_ERROR] = std::make_unique<ErrorState>(self);
  states_[TRANSITION_DONE] = std::make_unique<DoneState>(self);
  // Ready is entered directly, not through Transition, so no Leave runs; the counter still moves
  // so that the entry counts as one state change.
  current_ = states_[TRANSITION_READY].get();
  ++transitions_;
  SendStateChanged(current_->GetId());
  if (current_ != nullptr) current_->Enter();
  return true;
}

IState* Controller::FindState(uint32_t transition) const {
  auto it = states_.find(transition);
  return it == states_.end() ? nullptr : it->second.get();
}

IState* Controller::ResolveTarget(uint32_t transition) {
  IState* target = FindState(transition);
  if (target != nullptr) return target;
  wxLogError("%s: invalid transition (%d) in the %s", "Controller::Transition",
             static_cast<int>(transition), current_->GetName());
  const uint32_t currentId = current_->GetId();
  // Once in Error or Done, a bad id is only logged and nothing is entered, so the error code
  // already recorded stays.
  if (currentId == STATE_ERROR || currentId == STATE_DONE) return nullptr;
  state_->SetErrorCode(ERROR_INVALID_TRANSITION);
  return FindState(TRANSITION_ERROR);
}

void Controller::Transition(uint32_t transition) {
  if (transition == TRANSITION_NONE || current_ == nullptr) return;
  if (current_->GetId() == STATE_DONE) {
    // The run has ended; whatever finishes late must not start it again.
    wxLogVerbose("%s: the run is completed, transition (%d) ignored", "Controller::Transition",
                 static_cast<int>(transition));
    return;
  }
  IState* target = ResolveTarget(transition);
  // Asking for the state the controller is already in does nothing: no Leave and no Enter.
  if (target == nullptr || target->GetId() == current_->GetId()) return;
  // Each pass enters one state. When Enter returns another id, the loop chains on: if Enter of
  // Connected returned TRANSITION_ERROR, Connected is left and Error entered within this same
  // call. The loop ends when Enter returns none or names the state just entered.
  do {
    wxLogVerbose("%s: transition the controller from %s to the %s", "Controller::Transition",
                 current_->GetName(), target->GetName());
    FlushLog();
    current_->Leave();
    current_ = target;
    // This count is compared after each outside call to detect a nested Transition or Suspend.
    const uint64_t entered = ++transitions_;
    wxLogVerbose("%s: the controller is in the %s", "Controller::Transition", current_->GetName());
    SendStateChanged(current_->GetId());
    // The sink's handler runs inside this call and may itself move the
    // controller on (a stop whose halt cannot be sent); that move wins.
    if (transitions_ != entered || current_ == nullptr) return;
    const uint32_t next = current_->Enter();
    if (transitions_ != entered || current_ == nullptr) return;
    if (next != TRANSITION_NONE) {
      // Done ends the run, so a transition chained from its Enter is not followed.
      if (current_->GetId() == STATE_DONE) return;
      target = ResolveTarget(next);
      if (target == nullptr) return;
    }
  } while (current_->GetId() != target->GetId());
}

void Controller::SendStateChanged(uint32_t stateId) {
  wxEvtHandler* sink = GetEventSink();
  if (sink == nullptr) return;
  StateChangedEvent event(stateId);
  // ProcessEvent runs the sink's handler before returning, which is why Transition rechecks the
  // counter right after this call.
  sink->ProcessEvent(event);
}

bool Controller::IsConnected() { return channel_ != nullptr && channel_->IsConnected(0); }

bool Controller::Run() {
  // Already connected counts as success and leaves the state untouched; otherwise only the Ready
  // state may start a run.
  if (IsConnected()) {
    wxLogVerbose("%s: controller is already connected to harness", "Controller::Run");
    return true;
  }
  if (GetStateId() != STATE_READY) {
    wxLogError("%s: the current state (%d) when trying to start the controller is invalid",
               "Controller::Run", static_cast<int>(GetStateId()));
    return false;
  }
  if (channel_ == nullptr || !channel_->Connect()) {
    wxLogError("%s: unable to connect to harness", "Controller::Run");
    return false;
  }
  // A refusal reason from an earlier connection must not be attached to a loss on this one.
  harnessErrorLine_.clear();
  Transition(TRANSITION_CONNECTED);
  return true;
}

bool Controller::EndUnstartedRun(int errorCode, const wxString& message) {
  if (state_ == nullptr || GetStateId() != STATE_READY) {
    wxLogError("%s: the current state (%d) has no unstarted run to end", "Controller::EndUnstartedRun",
               static_cast<int>(GetStateId()));
    return false;
  }
  state_->SetErrorCode(errorCode);
  state_->SetErrorMessage(message);
  // Error's own Enter decides what follows, as for any other failed run.
  Transition(TRANSITION_ERROR);
  return true;
}

void Controller::Suspend() {
  if (current_ == nullptr) return;
  wxLogVerbose("%s: the run stops in the %s", "Controller::Suspend", current_->GetName());
  IState* left = current_;
  // The state is cleared and the counter moved before Leave, so a Transition made from Leave, or
  // from a loop the state waits in, sees no state and returns.
  current_ = nullptr;
  ++transitions_;
  left->Leave();
}

bool Controller::Reconnect() {
  if (IsConnected()) {
    wxLogVerbose("%s: already connected", "Controller::Reconnect");
    return true;
  }
  if (GetStateId() != STATE_RECONNECT) {
    wxLogError("%s: current state is not reconnect state", "Controller::Reconnect");
    return false;
  }
  // Success here makes no transition: the controller stays in Reconnect.
  if (channel_ == nullptr || !channel_->Connect()) {
    wxLogVerbose("%s: unable to reconnect", "Controller::Reconnect");
    return false;
  }
  harnessErrorLine_.clear();
  wxLogVerbose("%s: reconnected to harness", "Controller::Reconnect");
  return true;
}

bool Controller::Disconnect() {
  if (!IsConnected()) return true;
  return channel_->Disconnect(0);
}

bool Controller::Abort() {
  // A stop while the channel is down is kept: the run ends with it at the
  // next response instead of going on silently once the harness is back.
  state_->SetStopBenchmark(true);
  // False when there is no channel or state, yet the stop flag set above is kept.
  if (!IsConnected() || current_ == nullptr) return false;
  // The state hears of the abort before the halt goes out.
  current_->OnAbort();
  MessageData halt(INTERRUPT_HALT);
  if (!channel_->Send(halt, true, 0)) {
    wxLogError("%s: failed to send a halt message data over to the harness", "Controller::Abort");
    state_->SetErrorCode(ERROR_SEND_MESSAGE);
    // A failed send still returns true: the abort was taken and the run now ends in Error.
    Transition(TRANSITION_ERROR);
  }
  return true;
}

void Controller::SetConnection(std::unique_ptr<Message> channel) { channel_ = std::move(channel); }

void Controller::SetControllerState(std::unique_ptr<ControllerState> state) {
  if (state) state_ = std::move(state);
}

void Controller::SetAggregation(std::unique_ptr<Aggregation> plan) {
  if (plan) plan_ = std::move(plan);
}

void Controller::ResetResultsFile() { results_ = std::make_unique<ResultsFile>(); }

void Controller::FlushLog() {
  auto* log = dynamic_cast<BufferLog*>(wxLog::GetActiveTarget());
  // Only a buffering log target is flushed; with any other target this does nothing.
  if (log != nullptr) log->FlushToFile(ExpandPath("%BENCHMARK_DIR%/bin/"), "applog.txt");
}

wxString Controller::GetStateName() { return current_ != nullptr ? current_->GetName() : wxString(); }

uint32_t Controller::GetStateId() { return current_ != nullptr ? current_->GetId() : 0; }

void Controller::DeleteStates() {
  current_ = nullptr;
  states_.clear();
}

void Controller::OnResponseData(wxSocketEvent& event) {
  if (channel_ == nullptr || current_ == nullptr) return;
  switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT: {
      MessageData record;
      // One record is read per input event.
      if (channel_->Receive(record, 0)) ProcessResponseMessage(record);
      break;
    }
    case wxSOCKET_LOST:
      HandleLostConnection();
      break;
    default:
      break;
  }
}

void Controller::HandleLostConnection() {
  wxLogVerbose("%s: lost connection to harness", "Controller::OnResponseData");
  // The order of checks matters: a completed run ignores the loss, an Error state finishes into
  // Done, and an expected loss drains what arrived first; only what remains is an unexpected
  // failure.
  if (state_->GetCompletedRun()) {
    wxLogVerbose("%s: ignore connection lost when the run is completed",
                 "Controller::OnResponseData");
    channel_->Disconnect(0);
    return;
  }
  if (GetStateId() == STATE_ERROR) {
    wxLogVerbose("%s: lost connection while the controller in the error state, transition to done state",
                 "Controller::OnResponseData");
    channel_->Disconnect(0);
    Transition(TRANSITION_DONE);
    return;
  }
  if (state_->GetExpectedDisconnect()) {
    wxLogVerbose("%s: connection lost was expected", "Controller::OnResponseData");
    MessageData record;
    // Records that arrived before the loss are handled first. The loop rechecks channel and state
    // because a handler may suspend the controller or replace its channel.
    while (channel_ != nullptr && current_ != nullptr && channel_->Receive(record, 0))
      ProcessResponseMessage(record);
    if (channel_ == nullptr || current_ == nullptr) return;
    channel_->Disconnect(0);
    state_->SetExpectedDisconnect(false);
    // Still Running after the drain means no answer closed the step, so the controller reconnects.
    if (GetStateId() == STATE_RUNNING) {
      wxLogVerbose("%s: lost connection before receiving a response message from harness",
                   "Controller::OnResponseData");
      Transition(TRANSITION_RECONNECT);
    }
    return;
  }
  wxLogError("%s: unexpectedly lost connection to the harness", "Controller::OnResponseData");
  channel_->Disconnect(0);
  state_->SetErrorCode(ERROR_CONNECTION_LOST);
  // Joined, not formatted: formatting would cut the harness's line at a NUL
  // in it. The state keeps it escaped, as one line.
  if (!harnessErrorLine_.empty())
    state_->SetErrorMessage(ErrorTable().GetMessage(ERROR_CONNECTION_LOST) + ": " + harnessErrorLine_);
  Transition(TRANSITION_ERROR);
}

void Controller::ProcessResponseMessage(const MessageData& record) {
  // Any answer or status clears the kept line, so only an error sent since then is attached to a
  // loss.
  if (!record.IsLog()) harnessErrorLine_.clear();
  if (record.IsLog()) {
    StatusMessage(record);
    // Only the first error line is kept; later ones do not replace it.
    if (record.GetType() == LOG_MESSAGE_ERROR && harnessErrorLine_.empty()) record.GetString("msg", harnessErrorLine_);
  } else if (record.IsStatus()) {
    StatusEvent event = MessageToStatusEvent(record);
    if (GetEventSink() != nullptr) GetEventSink()->ProcessEvent(event);
  } else if (record.IsResponse()) {
    // The state holds its own copy, so the current state can read the answer after this record is
    // gone.
    state_->SetResponseMessage(&record);
    // The current state's ProcessMessage picks the transition.
    if (current_ != nullptr) Transition(current_->ProcessMessage());
  } else {
    wxLogVerbose("%s: invalid response message (%d)", "Controller::ProcessResponseMessage",
                 static_cast<int>(record.GetType()));
    // A run that has ended keeps the outcome it was saved and reported with.
    if (GetStateId() == STATE_DONE) return;
    state_->SetErrorCode(ERROR_INVALID_RESPONSE);
    Transition(TRANSITION_ERROR);
  }
}

void Controller::StatusMessage(const MessageData& record) {
  wxString raw;
  record.GetString("msg", raw);
  // The harness's line stays one line of this log: a line break in it
  // could forge entries of its own, and an escape sequence steer the
  // terminal that shows the log.
  const wxString text = ShownInLog(raw, SHOWN_WHOLE);
  switch (record.GetType()) {
    case LOG_MESSAGE_INFO:
      wxLogMessage("%s", text);
      break;
    case LOG_MESSAGE_ERROR:
      wxLogError("%s", text);
      break;
    case LOG_MESSAGE_WARNING:
    case 0x8005:
      wxLogWarning("%s", text);
      break;
    case LOG_MESSAGE_VERBOSE:
      wxLogVerbose("%s", text);
      break;
    default:
      wxLogError("%s: invalid message type (%d)", "Controller::StatusMessage",
                 static_cast<int>(record.GetType()));
      break;
  }
}

void Controller::OnStateTimer(wxTimerEvent& /*event*/) {
  if (current_ == nullptr) return;
  // The state's timer handling decides the transition; none means stay.
  Transition(current_->ProcessTimer());
}
