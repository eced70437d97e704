/*
 * Tests a window activator against a live X display. The fixture shows two toolkit frames and
 * waits until a second Xlib connection, the Observer, sees the upper one stacked above the lower;
 * the tests then bring windows to the front by title and read the stacking order and input focus
 * through that connection. They cover exact title matching, a root client list that narrows the
 * search, non-ASCII titles and a missing display. TearDown waits until both frames are gone, so a
 * later test never finds a stale window under the same title.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "platform/x11/X11WindowActivator.h"
#include "tests/support/RunLoop.h"

// After the toolkit's headers: Xlib's macros clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A second connection that looks at the screen the way another program does.
class Observer {
 public:
  Observer() : display_(XOpenDisplay(nullptr)) {}
  ~Observer() {
    if (display_) XCloseDisplay(display_);
  }
  Display* Get() const { return display_; }

  // The top-level window titled `title` (WM_NAME) and its place in the
  // stacking order, bottom first; -1 when absent.
  int StackingIndex(const std::string& title, Window* found = nullptr) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(display_, False);
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return -1;
    int index = -1;
    // The loop stops at the first match, so with two windows of one title the lower one is
    // reported.
    for (unsigned int i = 0; i < count && index < 0; ++i) {
      char* name = nullptr;
      // Windows without a name, or whose name cannot be fetched, are skipped; only a name that was
      // returned is freed.
      if (XFetchName(display_, children[i], &name) && name != nullptr) {
        if (title == name) {
          index = static_cast<int>(i);
          if (found) *found = children[i];
        }
        XFree(name);
      }
    }
    if (children) XFree(children);
    return index;
  }

 private:
  Display* display_;
};

class X11WindowActivatorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(observer_.Get(), nullptr) << "no X display";
    lower_ = ShowFrame("Vantora Activator Lower");
    upper_ = ShowFrame("Vantora Activator Upper");
    // Shown frames are mapped and stacked only as the event loop runs, so the fixture polls until
    // both are on screen with the upper above the lower, the starting order every test relies on.
    ASSERT_TRUE(testing_support::RunLoopUntil([&] {
      const int lower = observer_.StackingIndex("Vantora Activator Lower");
      const int upper = observer_.StackingIndex("Vantora Activator Upper");
      return lower >= 0 && upper > lower;
    })) << "the two frames never appeared one above the other";
  }
  void TearDown() override {
    for (wxFrame* frame : {lower_, upper_}) {
      if (frame) frame->Destroy();
    }
    // Destroy only schedules the deletion, which the toolkit carries out when
    // idle; until then the last frame stays on screen and a later test would
    // find it under the same title.
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(testing_support::RunLoopUntil([&] {
      return observer_.StackingIndex("Vantora Activator Lower") < 0 &&
             observer_.StackingIndex("Vantora Activator Upper") < 0;
    })) << "the frames of this test are still on screen";
  }

  static wxFrame* ShowFrame(const wxString& title) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(50, 50), wxSize(300, 200));
    frame->Show();
    return frame;
  }

  Observer observer_;
  wxFrame* lower_ = nullptr;
  wxFrame* upper_ = nullptr;
  platform::X11WindowActivator activator_;
};

TEST_F(X11WindowActivatorTest, RaisesAndFocusesTheWindowWithExactlyThatTitle) {
  EXPECT_TRUE(activator_.BringWindowToFront("Vantora Activator Lower"));
  Window lowerWindow = 0;
  // The raise reaches the server asynchronously, so the order is polled; the same call fills
  // lowerWindow for the focus check that follows.
  EXPECT_TRUE(testing_support::RunLoopUntil([&] {
    return observer_.StackingIndex("Vantora Activator Lower", &lowerWindow) >
           observer_.StackingIndex("Vantora Activator Upper");
  }));
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(observer_.Get(), &focus, &revert);
  EXPECT_EQ(focus, lowerWindow);
}

TEST_F(X11WindowActivatorTest, TitlesMustMatchExactly) {
  // Near misses: a prefix, other letter case, a trailing space and an empty title; none may raise
  // anything, so the starting order must still hold.
  for (const char* title : {"Vantora Activator", "vantora activator lower", "Vantora Activator Lower ", ""}) {
    EXPECT_FALSE(activator_.BringWindowToFront(title)) << '"' << title << '"';
  }
  EXPECT_LT(observer_.StackingIndex("Vantora Activator Lower"), observer_.StackingIndex("Vantora Activator Upper"));
}

// With _NET_CLIENT_LIST on the root naming only the upper window, the lower one is not found
// although it is on screen. The property is deleted afterwards so the other tests see a bare root.
TEST_F(X11WindowActivatorTest, WindowManagersClientListIsPreferred) {
  Window upperWindow = 0;
  ASSERT_GE(observer_.StackingIndex("Vantora Activator Upper", &upperWindow), 0);
  Display* display = observer_.Get();
  const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
  // Xlib takes 32-bit format property data as an array of long, whatever the size of long.
  const unsigned long clients[] = {upperWindow};
  XChangeProperty(display, DefaultRootWindow(display), clientList, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(clients), 1);
  XSync(display, False);
  EXPECT_FALSE(activator_.BringWindowToFront("Vantora Activator Lower")) << "not a client of the manager";
  EXPECT_TRUE(activator_.BringWindowToFront("Vantora Activator Upper"));
  XDeleteProperty(display, DefaultRootWindow(display), clientList);
  XSync(display, False);
}

TEST_F(X11WindowActivatorTest, FindsNonAsciiTitles) {
  // Two literals, because "\x9f" followed by "e" in one literal would read as a single longer hex
  // escape.
  const wxString title = wxString::FromUTF8("Vantora Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac");
  wxFrame* frame = ShowFrame(title);
  // Polled, since the new frame must be mapped before its title can be found.
  EXPECT_TRUE(testing_support::RunLoopUntil([&] { return activator_.BringWindowToFront(title); }));
  EXPECT_FALSE(activator_.BringWindowToFront("Vantora Gr"));
  frame->Destroy();
}

// DISPLAY is restored before the check, so a failure still leaves it set for later tests.
TEST_F(X11WindowActivatorTest, NoDisplayFindsNothing) {
  const char* current = std::getenv("DISPLAY");
  const std::string display = current ? current : "";
  unsetenv("DISPLAY");
  const bool found = activator_.BringWindowToFront("Vantora Activator Lower");
  if (current) setenv("DISPLAY", display.c_str(), 1);
  EXPECT_FALSE(found);
}

}  // namespace
