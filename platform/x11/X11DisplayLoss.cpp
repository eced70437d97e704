#include "platform/x11/X11DisplayLoss.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include <X11/Xlib.h>

namespace platform {
namespace {

struct LossHandling {
  std::function<int()> lastWords;
  XIOErrorHandler toolkitHandler = nullptr;
  pthread_t mainThread{};
  bool installed = false;
  bool speaking = false;
};

LossHandling& Handling() {
  static LossHandling handling;
  return handling;
}

int OnDisplayLost(Display* display) {
  LossHandling& handling = Handling();
  // A connection of a worker thread noticed first: the main thread, which
  // the last words belong to, notices on its own connection at its next
  // display call, and the process ends there; this thread waits for that.
  if (handling.lastWords && !pthread_equal(pthread_self(), handling.mainThread))
    for (;;) ::pause();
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
  handling.mainThread = pthread_self();
  if (handling.installed) return;
  handling.toolkitHandler = XSetIOErrorHandler(OnDisplayLost);
  handling.installed = true;
}

}  // namespace platform
