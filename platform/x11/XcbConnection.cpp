/*
 * Opens an xcb connection to the local X server that DISPLAY names and picks out the screen it
 * names. When DISPLAY is missing, empty or remote, the server cannot be reached, or the screen is
 * absent, the constructor leaves every member at its default, so a null Get() is the only sign of
 * failure; otherwise the destructor disconnects.
 */
#include "platform/x11/XcbConnection.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace platform {

namespace {

// A unix socket, or TCP to the loopback address as a forwarded X
// connection uses.
bool IsLocalDisplay(const std::string& display) {
  // The last colon starts the display number, because a host such as "::1" holds colons of its
  // own.
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  return host.empty() || host == "unix" || host == "localhost" || host == "127.0.0.1" || host == "::1" ||
         host.front() == '/';
}

}  // namespace

XcbConnection::XcbConnection() {
  const char* variable = std::getenv("DISPLAY");
  if (variable == nullptr || *variable == '\0' || !IsLocalDisplay(variable)) return;
  const std::string display = variable;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber_);
  if (connection == nullptr) return;
  // xcb_connect hands back an error connection rather than null on failure, and that connection
  // must still be disconnected.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen that xcb_connect parsed from DISPLAY; for ":99.1" that is the second root.
  for (int i = 0; i < screenNumber_ && screen.rem > 0; ++i) xcb_screen_next(&screen);
  if (screen.rem <= 0) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  screen_ = screen.data;
  const std::string number = display.substr(display.rfind(':'));
  // The part from the last colon: "localhost:99" becomes ":99.0", while ":99.1" is kept.
  name_ = number.find('.') == std::string::npos ? number + "." + std::to_string(screenNumber_) : number;
}

XcbConnection::~XcbConnection() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

}  // namespace platform
