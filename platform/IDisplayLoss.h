#pragma once

#include <functional>

namespace platform {

// What a program does when its connection to the display is lost (the X
// server ended: a log-out, a shutdown, a crash). The toolkit ends the
// process at once then, from inside whatever display call noticed the loss,
// so the program's last words must be said before that.
class IDisplayLoss {
 public:
  IDisplayLoss() = default;
  virtual ~IDisplayLoss() = default;
  IDisplayLoss(const IDisplayLoss&) = delete;
  IDisplayLoss& operator=(const IDisplayLoss&) = delete;

  // From now on a lost display calls `lastWords` once, on the thread that
  // noticed the loss, and the process then ends with the status it returns.
  // `lastWords` may not touch the display or any window: the display is
  // gone, and whatever called into it is still on the stack. An empty
  // function puts the toolkit's own ending back. Call after the toolkit
  // has opened the display; main thread.
  virtual void SetLastWords(std::function<int()> lastWords) = 0;
};

}  // namespace platform
