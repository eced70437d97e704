// The window search that every window test leans on, while other windows of
// the display come and go, as a box closing or a menu does during a test.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "tests/standalone/ScreenInput.h"
#include "tests/support/RunLoop.h"

// Xlib comes last: its macros clash with the toolkit's headers.
#include <X11/Xlib.h>

namespace {

// Windows made and destroyed on a connection of its own, on a thread of its
// own, until it goes away.
class WindowChurn {
 public:
  WindowChurn() : display_(XOpenDisplay(nullptr)) {
    if (display_ != nullptr) thread_ = std::thread([this] { Run(); });
  }
  ~WindowChurn() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  WindowChurn(const WindowChurn&) = delete;
  WindowChurn& operator=(const WindowChurn&) = delete;

  bool Started() const { return display_ != nullptr; }
  int Rounds() const { return rounds_; }

 private:
  void Run() {
    const Window root = DefaultRootWindow(display_);
    while (!stop_) {
      Window windows[20];
      for (Window& window : windows) {
        window = XCreateSimpleWindow(display_, root, 0, 0, 10, 10, 0, 0, 0);
        XStoreName(display_, window, "churn");
        XMapWindow(display_, window);
      }
      XSync(display_, False);
      for (const Window window : windows) XDestroyWindow(display_, window);
      XSync(display_, False);
      ++rounds_;
    }
  }

  Display* display_;
  std::atomic<bool> stop_{false};
  std::atomic<int> rounds_{0};
  std::thread thread_;
};

TEST(ScreenInputTest, FindsAShownWindowWhileOtherWindowsComeAndGo) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Kept Window", wxPoint(50, 60), wxSize(300, 200));
  frame->Show();
  ASSERT_TRUE(testing_support::RunLoopUntil(
      [] { return screen_input::WindowOrigin("Kept Window", getpid()) != wxDefaultPosition; }));
  {
    WindowChurn churn;
    ASSERT_TRUE(churn.Started());
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return churn.Rounds() > 0; }));
    int missed = 0;
    for (int look = 0; look < 100; ++look) {
      missed += screen_input::WindowOrigin("Kept Window", getpid()) == wxDefaultPosition;
      missed += screen_input::WindowId("Kept Window", getpid()).empty();
    }
    EXPECT_EQ(missed, 0) << "looks that missed the shown window, of 200, in " << churn.Rounds()
                         << " rounds of windows made and destroyed";
  }
  frame->Destroy();
  testing_support::DrainEvents();
}

}  // namespace
