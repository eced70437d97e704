#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/utils.h>

#include "platform/x11/X11DesktopComposition.h"

// After the toolkit's headers: Xlib's macros clash with them.
#include <X11/Xlib.h>

namespace {

// Another client of the display that can act as a compositing manager.
class Compositor {
 public:
  Compositor() : display_(XOpenDisplay(nullptr)) {}
  ~Compositor() {
    if (display_) XCloseDisplay(display_);
  }
  Display* Get() const { return display_; }

  // Takes the screen's compositing-manager selection, as a compositor does
  // when it starts.
  bool Claim() {
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
    const Atom selection = XInternAtom(display_, name.c_str(), False);
    const Window owner = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, selection, owner, CurrentTime);
    XSync(display_, False);
    return XGetSelectionOwner(display_, selection) == owner;
  }

 private:
  Display* display_;
};

TEST(X11DesktopCompositionTest, EnabledWhileACompositorOwnsTheSelection) {
  platform::X11DesktopComposition composition;
  bool enabled = true;
  ASSERT_TRUE(composition.IsCompositionEnabled(enabled));
  EXPECT_FALSE(enabled) << "the private X server runs no compositor";
  {
    Compositor compositor;
    ASSERT_NE(compositor.Get(), nullptr) << "no X display";
    ASSERT_TRUE(compositor.Claim());
    ASSERT_TRUE(composition.IsCompositionEnabled(enabled));
    EXPECT_TRUE(enabled);
  }
  // The selection goes with the compositor's connection.
  ASSERT_TRUE(composition.IsCompositionEnabled(enabled));
  EXPECT_FALSE(enabled);
}

TEST(X11DesktopCompositionTest, NoDisplayCannotTell) {
  wxString display;
  const bool hadDisplay = wxGetEnv("DISPLAY", &display);
  ASSERT_TRUE(wxSetEnv("DISPLAY", ":none"));
  platform::X11DesktopComposition composition;
  bool enabled = true;
  EXPECT_FALSE(composition.IsCompositionEnabled(enabled));
  EXPECT_TRUE(enabled) << "left untouched";
  if (hadDisplay) {
    wxSetEnv("DISPLAY", display);
  } else {
    wxUnsetEnv("DISPLAY");
  }
}

}  // namespace
