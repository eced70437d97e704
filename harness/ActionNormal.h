#pragma once

#include "harness/Action.h"

// An action whose work runs on the main thread, inside Start.
class ActionNormal : public Action {
 public:
  using Action::Action;

  // DoWork, then Done.
  void Start() override;
  // Only releases input blocking: work on the main thread cannot be
  // interrupted from it.
  void Halt() override;
};
