#include "platform/x11/X11DesktopComposition.h"

#include <string>

#include <X11/Xlib.h>

namespace platform {

bool X11DesktopComposition::IsCompositionEnabled(bool& enabled) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  enabled = XGetSelectionOwner(display, atom) != None;
  XCloseDisplay(display);
  return true;
}

}  // namespace platform
