#pragma once

#include "platform/IDesktopComposition.h"

namespace platform {

// Composition is on when a compositing manager owns the _NET_WM_CM_S<n>
// selection of the screen DISPLAY names. Each query opens a connection of
// its own (xcb, safe from any thread), so a worker thread may ask while the
// toolkit uses its own.
class X11DesktopComposition : public IDesktopComposition {
 public:
  bool IsCompositionEnabled(bool& enabled) override;
};

}  // namespace platform
