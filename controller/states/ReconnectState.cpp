/*
 * Waits, then retries the connection to the harness. Enter arms a first one-shot timer whose delay
 * depends on the no-reboot flag. Each ProcessTimer call makes one attempt and arms a retry timer
 * after a failure, until the try limit turns the wait into an error.
 */
#include "controller/states/ReconnectState.h"

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "controller/ControllerState.h"
#include "controller/IController.h"

ReconnectState::ReconnectState(IController& controller)
    : IState(controller, "Reconnect state", STATE_RECONNECT) {}

ReconnectState::~ReconnectState() = default;

void ReconnectState::StartTimer(int milliseconds) {
  // Timer events go to the controller under TIMER_STATE. Assigning a new timer destroys any
  // earlier one, so at most one is pending.
  timer_ = std::make_unique<wxTimer>(&Controller(), TIMER_STATE);
  timer_->StartOnce(milliseconds);
}

uint32_t ReconnectState::Enter() {
  wxLogVerbose("%s: entering reconnect state", "ReconnectState::Enter");
  wxLogVerbose("%s: reconnect attempts will start after 60 seconds", "ReconnectState::Enter");
  // Dropping a timer left from an earlier visit keeps it from firing into this one.
  timer_.reset();
  tries_ = 0;
  const ControllerTimings& timings = Controller().GetServices().timings;
  StartTimer(Controller().GetControllerState()->GetNoReboot() ? timings.firstReconnectNoRebootMs
                                                             : timings.firstReconnectMs);
  return TRANSITION_NONE;
}

uint32_t ReconnectState::ProcessTimer() {
  wxLogVerbose("%s: attempt to reconnect to the harness", "ReconnectState::ProcessTimer");
  const ControllerTimings& timings = Controller().GetServices().timings;
  // The limit is checked before each attempt. With a limit of 3, firings one to three each try;
  // the fourth, one retry delay after the third failure, ends in ERROR_RECONNECT.
  if (tries_ >= timings.maxReconnectTries) {
    wxLogError("%s: could not reconnect to harness after %d tries", "ReconnectState::ProcessTimer",
               timings.maxReconnectTries);
    Controller().GetControllerState()->SetErrorCode(ERROR_RECONNECT);
    return TRANSITION_ERROR;
  }
  timer_.reset();
  ++tries_;
  if (Controller().Reconnect()) {
    wxLogVerbose("%s: re-established connection to the harness", "ReconnectState::ProcessTimer");
    return TRANSITION_CONNECTED;
  }
  wxLogVerbose("%s: unable to reconnect, try again", "ReconnectState::ProcessTimer");
  StartTimer(timings.retryReconnectMs);
  return TRANSITION_NONE;
}
