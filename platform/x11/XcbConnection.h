#pragma once

#include <string>

struct xcb_connection_t;
struct xcb_screen_t;

// Plain C++ without the toolkit, linked into the system-information library
// too. xcb rather than Xlib: it is safe from any thread, and the system
// description asks from a worker thread while the toolkit uses Xlib.
namespace platform {

// A connection of its own to the X server that $DISPLAY names, and the
// screen it names. Only a local server is tried: a dead remote host could
// stall the caller for minutes. Closed when the object goes.
class XcbConnection {
 public:
  XcbConnection();
  ~XcbConnection();
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;

  // Null without a usable connection or when the screen does not exist.
  xcb_connection_t* Get() const { return connection_; }
  xcb_screen_t* Screen() const { return screen_; }
  int ScreenNumber() const { return screenNumber_; }
  // ":99.0" for screen 0 of display 99.
  const std::string& Name() const { return name_; }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  int screenNumber_ = 0;
  std::string name_;
};

}  // namespace platform
