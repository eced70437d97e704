#pragma once

namespace platform {

// Keeps keyboard and mouse input away from the desktop while a measured or
// sensitive step works. A switch, not a counter: one release undoes any number
// of blocks. Called on the main thread only.
class IInputBlocker {
 public:
  IInputBlocker() = default;
  virtual ~IInputBlocker() = default;
  IInputBlocker(const IInputBlocker&) = delete;
  IInputBlocker& operator=(const IInputBlocker&) = delete;

  // Returns whether input is now in the requested state.
  virtual bool Block(bool on) = 0;
};

}  // namespace platform
