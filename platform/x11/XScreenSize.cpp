#include "platform/x11/XScreenSize.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace platform {

namespace {

// Only the local machine: a unix socket, or TCP to the loopback address as
// a forwarded X connection uses.
bool IsLocalDisplay(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  return host.empty() || host == "unix" || host == "localhost" || host == "127.0.0.1" || host == "::1" ||
         host.front() == '/';
}

}  // namespace

bool ReadXScreenSize(XScreenSize& size) {
  const char* variable = std::getenv("DISPLAY");
  if (variable == nullptr || *variable == '\0' || !IsLocalDisplay(variable)) return false;
  const std::string display = variable;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
  if (connection == nullptr) return false;
  bool found = false;
  if (xcb_connection_has_error(connection) == 0) {
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i) xcb_screen_next(&screen);
    if (screen.rem > 0 && screen.data->width_in_pixels > 0 && screen.data->height_in_pixels > 0) {
      size.width = screen.data->width_in_pixels;
      size.height = screen.data->height_in_pixels;
      const size_t colon = display.rfind(':');
      const std::string number = display.substr(colon);
      size.name = number.find('.') == std::string::npos ? number + "." + std::to_string(screenNumber) : number;
      found = true;
    }
  }
  xcb_disconnect(connection);
  return found;
}

}  // namespace platform
