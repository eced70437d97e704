#pragma once

#include <chrono>
#include <functional>

class wxEventLoopBase;

namespace testing_support {

// Runs the toolkit's event loop (pending events, timers, process ends) until
// `done` holds or `timeout` has passed. Returns whether `done` held. Tests
// wait with this, never with fixed sleeps. The bound only guards against a
// wait for something that never comes, so the default is long enough for a
// machine loaded with other builds and tests under the sanitizers.
bool RunLoopUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

// An event loop of the kind the running application object makes.
wxEventLoopBase* CreateTestEventLoop();

// Lets every event that is already queued be handled.
void DrainEvents();

// A window that goes away with the test: destroyed, and the events of its
// end handled, when the owner goes.
template <typename Window>
struct Owned {
  explicit Owned(Window* owned) : window(owned) {}
  ~Owned() {
    window->Destroy();
    DrainEvents();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Window* operator->() const { return window; }
  Window* window;
};

}  // namespace testing_support
