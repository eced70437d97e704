#pragma once

#include <string>

#include "tests/support/ChildProgram.h"

// A real window manager (openbox) on the test's private X server, for tests
// that must see the windows as they are under a desktop: decorated, placed
// and focused by the manager. It runs from Start() until Stop() or the end
// of this object; its settings and caches live in `home`, a folder of the
// test's own.
class WindowManager {
 public:
  explicit WindowManager(std::string home);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Starts it and waits until it manages the screen; false when it could
  // not be started, or another manager already runs.
  bool Start();
  // Ends it and waits until the screen is free again.
  void Stop();
  // Whether a window manager manages screen 0 now.
  static bool IsManaging();

 private:
  std::string home_;
  testing_support::ChildProgram process_;
};
