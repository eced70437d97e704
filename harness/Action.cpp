/*
 * Carries what every request shares: writing the response keys, a completion event queued to the
 * owner only once, status reports that move to the main thread when raised on a worker, input
 * blocking through the installed platform blocker, and a timer-driven dotted status text. Concrete
 * actions supply Start, Halt and DoWork, and end by calling Done.
 */
#include "harness/Action.h"

#include <chrono>
#include <string>

#include <wx/thread.h>

#include "common/StatusEvent.h"
#include "harness/SteadyTimer.h"
#include "platform/IInputBlocker.h"
#include "platform/Platform.h"

Action::Action(wxEvtHandler* owner, int completionEventId)
    : owner_(owner), completionEventId_(completionEventId) {}

Action::~Action() = default;

void Action::ReadRequest(const MessageData& /*request*/) {}

void Action::WriteResponse(MessageData& response) {
  response.SetInt("status", status_);
  if (status_ > 0) response.SetString("errormessage", errorText_);
}

void Action::PostWork() {}

// Input is released before the guard, so a repeated Done still unblocks input even though it posts
// nothing.
void Action::Done() {
  BlockInput(false);
  // A halt racing with a normal end may reach here twice; the harness must
  // hear of one completion only.
  if (completionPosted_) return;
  completionPosted_ = true;
  if (owner_ == nullptr) return;
  wxCommandEvent event(wxEVT_MENU, completionEventId_);
  // The request id travels in the event's integer so the owner can ignore a completion that
  // belongs to an earlier action.
  event.SetInt(static_cast<int>(requestId_));
  // QueueEvent takes ownership of the heap clone and delivers it on a later turn of the owner's
  // event loop, never inside this call.
  owner_->QueueEvent(event.Clone());
}

// Strings cross to the main thread as standard strings: a deep copy made on
// the calling thread, shared with nothing.
void Action::SetStatusText(const wxString& text) {
  if (!wxThread::IsMain()) {
    // CallAfter queues the lambda on this handler, so calls from a worker run on the main thread
    // in the order made and then re-enter here on the main thread.
    CallAfter([this, value = text.ToStdWstring()] { SetStatusText(wxString(value)); });
    return;
  }
  StatusEvent event;
  event.SetStatusMessage(text);
  RaiseStatus(event);
}

void Action::SetStatusScenario(const wxString& scenario) {
  if (!wxThread::IsMain()) {
    CallAfter([this, value = scenario.ToStdWstring()] { SetStatusScenario(wxString(value)); });
    return;
  }
  StatusEvent event;
  event.SetScenario(scenario);
  RaiseStatus(event);
}

void Action::SetStatusProgress(int progress) {
  if (!wxThread::IsMain()) {
    CallAfter([this, progress] { SetStatusProgress(progress); });
    return;
  }
  StatusEvent event;
  event.SetProgress(progress);
  RaiseStatus(event);
}

void Action::SetStatusBattery(double percent, bool plugged) {
  if (!wxThread::IsMain()) {
    CallAfter([this, percent, plugged] { SetStatusBattery(percent, plugged); });
    return;
  }
  StatusEvent event;
  event.SetBatteryPercent(percent, plugged);
  RaiseStatus(event);
}

void Action::RaiseStatus(StatusEvent& event) {
  if (owner_ != nullptr) owner_->ProcessEvent(event);
}

void Action::BlockInput(bool on) {
  if (!wxThread::IsMain()) {
    CallAfter([this, on] { BlockInput(on); });
    return;
  }
  platform::IInputBlocker* blocker = platform::Get<platform::IInputBlocker>();
  // With no blocker installed, the request is dropped without notice.
  if (blocker != nullptr) blocker->Block(on);
}

void Action::CreateStatusAnimation(const wxString& baseText, int firstDelayMs, int intervalMs) {
  statusBaseText_ = baseText;
  animationIntervalMs_ = intervalMs;
  dots_ = 0;
  statusTimer_ = std::make_unique<SteadyTimer>(this, TIMER_STATUS_ANIMATION);
  Bind(wxEVT_TIMER, &Action::OnStatusTimer, this, TIMER_STATUS_ANIMATION);
  statusTimer_->Start(std::chrono::milliseconds(firstDelayMs));
}

void Action::OnStatusTimer(wxTimerEvent& /*event*/) {
  // A tick that the steady clock does not yet count as expired is ignored, and the timer is not
  // restarted.
  if (!statusTimer_->Expired()) return;
  // dots_ cycles 0 to 3: with base "Working" the texts run "Working", "Working.", "Working..",
  // "Working...", then "Working" again.
  if (dots_ == 4) dots_ = 0;
  const wxString text = wxString::Format("%s%s", statusBaseText_, wxString('.', dots_));
  ++dots_;
  SetStatusText(text);
  // The timer is re-armed by hand after each step, so firstDelayMs applies once and every later
  // step uses the interval.
  statusTimer_->Start(std::chrono::milliseconds(animationIntervalMs_));
}
