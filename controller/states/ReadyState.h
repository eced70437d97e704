#pragma once

#include "controller/states/IState.h"

// Fills the results header for the run and waits for Controller::Run.
class ReadyState : public IState {
 public:
  explicit ReadyState(IController& controller);
  uint32_t Enter() override;
};
