#pragma once

namespace platform {

// Whether a compositing manager draws the desktop.
class IDesktopComposition {
 public:
  IDesktopComposition() = default;
  virtual ~IDesktopComposition() = default;
  IDesktopComposition(const IDesktopComposition&) = delete;
  IDesktopComposition& operator=(const IDesktopComposition&) = delete;

  // False when it cannot be told (no display); `enabled` then is untouched.
  // Any thread may ask.
  virtual bool IsCompositionEnabled(bool& enabled) = 0;
};

}  // namespace platform
