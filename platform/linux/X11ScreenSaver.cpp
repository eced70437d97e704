/*
 * Reads or changes the X screen saver timeout through a display connection that is opened for each
 * call and closed before returning. Only a change passes through MachineControl::ShouldAct.
 */
#include "platform/linux/X11ScreenSaver.h"

#include <cstdlib>
#include <string>

#include <X11/Xlib.h>

#include "platform/MachineControl.h"

namespace platform {

namespace {

Display* OpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  return XOpenDisplay(name);
}

}  // namespace

bool X11ScreenSaver::GetTimeout(int& seconds) {
  Display* display = OpenDisplay();
  if (display == nullptr) return false;
  int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
  XCloseDisplay(display);
  // The other three screen saver values read here are discarded.
  seconds = timeout;
  return true;
}

bool X11ScreenSaver::SetTimeout(int seconds) {
  // Outside this range the server answers with an error, and Xlib's default
  // handler ends the whole program.
  if (seconds < 0 || seconds > kMaxTimeout) return false;
  bool result = false;
  if (!MachineControl::ShouldAct("screensaver " + std::to_string(seconds), result)) return result;
  Display* display = OpenDisplay();
  if (display == nullptr) return false;
  int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
  // The current values are read first so that only the timeout changes.
  XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
  XSetScreenSaver(display, seconds, interval, preferBlanking, allowExposures);
  // XSync waits until the server has processed the change before the connection closes.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace platform
