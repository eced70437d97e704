#include "platform/x11/XScreenSize.h"

#include <xcb/xcb.h>

#include "platform/x11/XcbConnection.h"

namespace platform {

bool ReadXScreenSize(XScreenSize& size) {
  // The connection's setup states the root window's size when it was made,
  // which a connection made just now makes the current size.
  const XcbConnection connection;
  if (connection.Screen() == nullptr) return false;
  const int width = connection.Screen()->width_in_pixels;
  const int height = connection.Screen()->height_in_pixels;
  if (width <= 0 || height <= 0) return false;
  size.width = width;
  size.height = height;
  size.name = connection.Name();
  return true;
}

}  // namespace platform
