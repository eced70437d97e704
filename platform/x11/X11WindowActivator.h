#pragma once

#include "platform/IWindowActivator.h"

namespace platform {

// Finds the window on the X display named by DISPLAY: among the window
// manager's client list, or among the root's children (and their children,
// for frames of a reparenting manager) when there is no manager. The title
// is compared with _NET_WM_NAME and WM_NAME. A viewable window is raised and
// given the input focus, and the manager is asked to activate it; a hidden
// window is found but left hidden.
class X11WindowActivator : public IWindowActivator {
 public:
  bool BringWindowToFront(const wxString& title) override;
};

}  // namespace platform
