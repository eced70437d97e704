#pragma once

#include "platform/IScreenSaver.h"

namespace platform {

// The screen saver of the X display named by DISPLAY, through a connection
// opened for each call. Without a display both calls fail. A change keeps the
// display's other screen-saver values, lasts until the display server ends,
// and honours VANTORA_MACHINE_CONTROL ("screensaver SECONDS").
class X11ScreenSaver : public IScreenSaver {
 public:
  bool GetTimeout(int& seconds) override;
  bool SetTimeout(int seconds) override;
};

}  // namespace platform
