#pragma once

#include "controller/states/IState.h"

// Gives the harness its settings; on the answer makes the run's folder and
// first results file before the steps begin.
class ConnectedState : public IState {
 public:
  explicit ConnectedState(IController& controller);
  uint32_t Enter() override;
  uint32_t ProcessMessage() override;
};
