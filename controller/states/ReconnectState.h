#pragma once

#include <memory>

#include <wx/timer.h>

#include "controller/states/IState.h"

// Waits for the harness to come back after a reboot step and connects again,
// one attempt per firing of its one-shot timer.
class ReconnectState : public IState {
 public:
  explicit ReconnectState(IController& controller);
  ~ReconnectState() override;
  uint32_t Enter() override;
  uint32_t ProcessTimer() override;

 private:
  void StartTimer(int milliseconds);

  std::unique_ptr<wxTimer> timer_;
  int tries_ = 0;
};
