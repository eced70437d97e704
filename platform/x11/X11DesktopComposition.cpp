/*
 * Asks the X server, over a fresh xcb connection, who owns the screen's _NET_WM_CM_S<n> selection
 * and reports composition as on when anyone does. A false return means the question could not be
 * asked, and only then is `enabled` left as it was.
 */
#include "platform/x11/X11DesktopComposition.h"

#include <cstdlib>
#include <string>

#include <xcb/xcb.h>

#include "platform/x11/XcbConnection.h"

namespace platform {

bool X11DesktopComposition::IsCompositionEnabled(bool& enabled) {
  const XcbConnection connection;
  if (connection.Get() == nullptr) return false;
  // For screen 0 this is "_NET_WM_CM_S0".
  const std::string selection = "_NET_WM_CM_S" + std::to_string(connection.ScreenNumber());
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection.Get(),
      xcb_intern_atom(connection.Get(), 0, static_cast<uint16_t>(selection.size()), selection.c_str()), nullptr);
  if (atom == nullptr) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection.Get(), xcb_get_selection_owner(connection.Get(), atom->atom), nullptr);
  // Both replies are allocated by xcb and freed with free; the atom is freed before the owner
  // reply is checked, so neither leaks on any return.
  std::free(atom);
  if (owner == nullptr) return false;
  enabled = owner->owner != XCB_NONE;
  std::free(owner);
  return true;
}

}  // namespace platform
