#pragma once

#include "controller/states/IState.h"

// Ends every run: completes and writes the results, saves the state file so
// that a restarted program knows the run is over, and tells the application,
// or after a failed run outside debug mode has the harness reboot its
// machine. Nothing leaves this state.
class DoneState : public IState {
 public:
  explicit DoneState(IController& controller);
  uint32_t Enter() override;

 private:
  void QueueDoneEvent();
  // Completes the results and saves them, then the completed state; the
  // first file that cannot be saved becomes the state's save failure.
  // Logged in `caller`'s name.
  void SaveFinalFiles(const char* caller);
};
