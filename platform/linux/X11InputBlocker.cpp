/*
 * Grabs the keyboard and pointer through a private display connection, kept in display_ while the
 * block holds. When MachineControl is not in act mode, it only records changes of the requested
 * state.
 */
#include "platform/linux/X11InputBlocker.h"

#include <cstdlib>

#include <X11/Xlib.h>

#include "platform/MachineControl.h"

namespace platform {

X11InputBlocker::~X11InputBlocker() { Release(); }

bool X11InputBlocker::Block(bool on) {
  if (MachineControl::CurrentMode() != MachineControl::Mode::Act) {
    // recordedBlocked_ starts false, so a first Block(false) succeeds without recording anything.
    if (on == recordedBlocked_) return true;
    bool result = false;
    MachineControl::ShouldAct(on ? "blockinput 1" : "blockinput 0", result);
    if (result) recordedBlocked_ = on;
    return result;
  }
  if (!on) {
    Release();
    return true;
  }
  // An existing connection means the grab already holds, so nothing is grabbed again.
  return display_ != nullptr || Grab();
}

bool X11InputBlocker::Grab() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  const bool keyboard =
      XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  // The pointer is tried only after the keyboard grab has succeeded.
  const bool pointer =
      keyboard && XGrabPointer(display, root, False,
                               ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  if (!pointer) {
    // Half a block would leave the keyboard dead with the mouse still moving.
    if (keyboard) XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
    return false;
  }
  // The flush makes the grab requests reach the server before Block returns.
  XFlush(display);
  display_ = display;
  return true;
}

void X11InputBlocker::Release() {
  if (display_ == nullptr) return;
  Display* display = static_cast<Display*>(display_);
  XUngrabPointer(display, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  XFlush(display);
  XCloseDisplay(display);
  display_ = nullptr;
}

}  // namespace platform
