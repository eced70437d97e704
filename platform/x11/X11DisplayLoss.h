#pragma once

#include "platform/IDisplayLoss.h"

namespace platform {

// Xlib's input/output error handler: Xlib calls it when the connection to
// the X server breaks, and ends the process when it returns. The handler is
// process-wide; the toolkit's own one (which ends the process with status 1)
// is kept and called when no last words are set.
class X11DisplayLoss : public IDisplayLoss {
 public:
  void SetLastWords(std::function<int()> lastWords) override;
};

}  // namespace platform
