#pragma once

#include "platform/IInputBlocker.h"

namespace platform {

// Blocks input by grabbing keyboard and pointer on the root window of the X
// display, through a connection of its own that lives while the block holds.
// Without a display nothing is grabbed and Block(true) fails. Honours
// VANTORA_MACHINE_CONTROL; a recorded block changes nothing on the machine.
class X11InputBlocker : public IInputBlocker {
 public:
  X11InputBlocker() = default;
  ~X11InputBlocker() override;

  bool Block(bool on) override;

 private:
  bool Grab();
  void Release();

  // The Xlib Display, kept opaque so that no X11 header leaks out.
  void* display_ = nullptr;
  // For recording: the state last recorded, so only changes are written.
  bool recordedBlocked_ = false;
};

}  // namespace platform
