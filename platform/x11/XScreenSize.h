#pragma once

#include <string>

// Plain C++ without the toolkit: the system-information library links this
// file too, so that the report's current resolution and the harness's
// screen-size check read the very same screen.
namespace platform {

struct XScreenSize {
  int width = 0;
  int height = 0;
  // The screen as X names it, ":99.0" for screen 0 of display 99.
  std::string name;
};

// The size of the root window of the X screen that $DISPLAY names (on a
// screen with several monitors, the area that holds them all), read over a
// connection of its own that is closed again, so a change of size is seen
// at once. False, with `size` untouched, without DISPLAY, when DISPLAY
// names a remote machine (a dead host could stall the caller for minutes),
// or when the server cannot be reached. Safe to call from any thread.
bool ReadXScreenSize(XScreenSize& size);

}  // namespace platform
