/*
 * Swaps in a handler that swallows every X error and, on destruction, syncs the connection before
 * restoring the handler it displaced.
 */
#include "platform/x11/XErrorTrap.h"

#include <X11/Xlib.h>

namespace platform {

namespace {

// Returning 0 tells Xlib the error is dealt with.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), previous_(reinterpret_cast<void (*)()>(XSetErrorHandler(IgnoreError))) {}

XErrorTrap::~XErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
}

}  // namespace platform
