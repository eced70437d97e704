#pragma once

#include "platform/IDesktopComposition.h"

namespace platform {

// Answers what the test set: a failed query, or composition on or off.
class FakeDesktopComposition : public IDesktopComposition {
 public:
  bool answers = true;
  bool enabled = false;

  bool IsCompositionEnabled(bool& result) override {
    if (answers) result = enabled;
    return answers;
  }
};

}  // namespace platform
