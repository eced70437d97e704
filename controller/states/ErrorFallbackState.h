#pragma once

#include "controller/states/IState.h"

// Stands in the Error state's place until the state that documents errors and
// offers retries exists: it records the error code and its text in the
// results and ends the run at once, so a failed run always ends as a failure.
class ErrorFallbackState : public IState {
 public:
  explicit ErrorFallbackState(IController& controller);
  uint32_t Enter() override;
};
