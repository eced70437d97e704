#pragma once

#include <cstdint>
#include <memory>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "common/MessageData.h"

class StatusEvent;
class SteadyTimer;

// Id of the completion event an action posts to its owner, and of the
// worker's end event an ActionThread posts to itself.
constexpr int EVENT_ACTION_DONE = 0;
constexpr int TIMER_STATUS_ANIMATION = 5430;

// One request being carried out. The harness builds it (ActionFactory), has
// it read its keys, starts it, and when the completion event arrives lets it
// write the response, sends the response, lets it do its after-work and
// deletes it.
//
// Completion is the toolkit's menu-command event with the completion event id
// and the request id as its integer, always posted to the owner, so the
// harness answers on a later turn of the event loop.
//
// Everything but DoWork of a worker-thread action runs on the main thread.
// The status reporters and BlockInput may also be called from a worker: they
// then hand their work to the main thread as events posted to the action
// itself, in the order they were called.
class Action : public wxEvtHandler {
 public:
  // `owner` (not owned) receives status events and the completion; it may be
  // null for an action used only for its after-work.
  Action(wxEvtHandler* owner, int completionEventId);
  ~Action() override;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  virtual void ReadRequest(const MessageData& request);
  // Writes "status", and "errormessage" when the status is above 0.
  // Overrides call this first, then add their own keys.
  virtual void WriteResponse(MessageData& response);
  virtual void Start() = 0;
  virtual void Halt() = 0;
  // After the response went out; the shutdown requests act here.
  virtual void PostWork();
  virtual void DoWork() = 0;
  // Releases input blocking and posts the completion, the latter once only.
  virtual void Done();

  void SetStatusText(const wxString& text);
  void SetStatusScenario(const wxString& scenario);
  void SetStatusProgress(int progress);
  void SetStatusBattery(double percent, bool plugged);

  void SetStatus(int status) { status_ = status; }
  int GetStatus() const { return status_; }
  void SetErrorText(const wxString& text) { errorText_ = text; }
  const wxString& GetErrorText() const { return errorText_; }
  void SetDebug(bool debug) { debug_ = debug; }
  bool IsDebug() const { return debug_; }
  uint32_t GetRequestId() const { return requestId_; }

 protected:
  void BlockInput(bool on);

  // Starts the status animation: `baseText` followed by 0 to 3 full stops,
  // first after `firstDelayMs`, then every `intervalMs` of the installed
  // steady clock; without one there is no animation.
  void CreateStatusAnimation(const wxString& baseText, int firstDelayMs = 2000,
                             int intervalMs = 500);
  void OnStatusTimer(wxTimerEvent& event);
  // The text the animation shows from its next step on.
  void SetStatusBaseText(const wxString& baseText) { statusBaseText_ = baseText; }

  wxEvtHandler* GetOwner() const { return owner_; }

  // Set by each concrete class's constructor.
  uint32_t requestId_ = 0;

 private:
  void RaiseStatus(StatusEvent& event);

  wxEvtHandler* owner_;
  int completionEventId_;
  int status_ = -1;
  wxString errorText_;
  bool debug_ = false;
  bool completionPosted_ = false;
  std::unique_ptr<SteadyTimer> statusTimer_;
  int dots_ = 0;
  wxString statusBaseText_;
  int animationIntervalMs_ = 500;
};
