#include "platform/x11/X11DisplayLoss.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include <X11/Xlib.h>

namespace platform {
namespace {

struct LossHandling {
  std::function<int()> lastWords;
  XIOErrorHandler toolkitHandler = nullptr;
  bool installed = false;
  bool speaking = false;
};

LossHandling& Handling() {
  static LossHandling handling;
  return handling;
}

int OnDisplayLost(Display* display) {
  LossHandling& handling = Handling();
  // Last words that touch the display by mistake come back here: the
  // process ends with the toolkit's status instead of looping.
  if (handling.lastWords && !handling.speaking) {
    handling.speaking = true;
    const int status = handling.lastWords();
    std::fflush(nullptr);
    ::_exit(status);
  }
  if (handling.toolkitHandler != nullptr) return handling.toolkitHandler(display);
  ::_exit(1);
}

}  // namespace

void X11DisplayLoss::SetLastWords(std::function<int()> lastWords) {
  LossHandling& handling = Handling();
  handling.lastWords = std::move(lastWords);
  if (handling.installed) return;
  handling.toolkitHandler = XSetIOErrorHandler(OnDisplayLost);
  handling.installed = true;
}

}  // namespace platform
