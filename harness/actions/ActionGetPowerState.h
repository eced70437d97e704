#pragma once

#include <wx/timer.h>

#include "harness/ActionNormal.h"
#include "harness/SteadyTimer.h"

constexpr int TIMER_UNPLUG_POLL = 1001;

// Answers the overall charge of the batteries, whether the machine runs on
// AC power and whether it has a battery. With "waitforunplug" it first waits
// until the machine leaves AC power: it reads the batteries once a second of
// the installed steady clock, raising the values read each time for the
// controller's display, and answers with the first reading that found the
// machine off AC power. A halt
// ends the wait and answers the last reading. A machine without a battery is
// never unplugged: it answers at once instead of waiting for ever.
class ActionGetPowerState : public ActionNormal {
 public:
  ActionGetPowerState(wxEvtHandler* owner, int completionEventId);

  // "waitforunplug": only "true" and "false" are taken.
  void ReadRequest(const MessageData& request) override;
  // "percent", "plugged", "battery" after the base keys.
  void WriteResponse(MessageData& response) override;
  // Reads the batteries; completes at once unless asked to wait.
  void Start() override;
  void Halt() override;
  // One reading of the batteries.
  void DoWork() override;

 private:
  // Ends the wait with a failed step when there is no clock to pace it.
  void StartPoll();
  void OnTimerDone(wxTimerEvent& event);
  // Ends the wait: stops the poll, completes, clears the status text.
  void FinishWaiting();

  SteadyTimer pollTimer_;
  double percent_ = 0.0;
  bool plugged_ = false;
  bool battery_ = false;
  bool waitForUnplug_ = false;
  bool waiting_ = false;
};
