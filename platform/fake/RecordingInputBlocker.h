#pragma once

#include <vector>

#include "platform/IInputBlocker.h"

namespace platform {

// Records every Block call and whether it came from the main thread.
class RecordingInputBlocker : public IInputBlocker {
 public:
  struct Call {
    bool on;
    bool onMainThread;
  };

  bool Block(bool on) override;

  // Whether every call so far was made on the main thread.
  bool AllOnMainThread() const;

  std::vector<Call> calls;
  bool blocked = false;
};

}  // namespace platform
