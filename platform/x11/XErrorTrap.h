#pragma once

struct _XDisplay;

namespace platform {

// While it lives, X errors of the whole process are ignored instead of
// ending it through Xlib's default handler: windows of another program, or
// of another connection, may go away while we look at them, and the call
// that meets one then simply fails. The handler is process-wide: only one
// thread may talk to X while a trap lives. Its end waits for the answers of
// every request made meanwhile, so no error arrives after it.
class XErrorTrap {
 public:
  explicit XErrorTrap(_XDisplay* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  _XDisplay* display_;
  // Xlib's handler type names a struct that cannot be declared ahead; the
  // previous handler is kept as a plain function pointer and cast back.
  void (*previous_)();
};

}  // namespace platform
