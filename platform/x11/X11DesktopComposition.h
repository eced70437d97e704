#pragma once

#include "platform/IDesktopComposition.h"

namespace platform {

// Composition is on when a compositing manager owns the _NET_WM_CM_S<n>
// selection of the default screen. Each query opens a display connection of
// its own, so a worker thread may ask while the toolkit uses its own.
class X11DesktopComposition : public IDesktopComposition {
 public:
  bool IsCompositionEnabled(bool& enabled) override;
};

}  // namespace platform
