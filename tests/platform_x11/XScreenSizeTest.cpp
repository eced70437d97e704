/*
 * Tests ReadXScreenSize: on the test display it reports the toolkit's screen size and the display
 * name with a screen number, and for an unset, empty, unreachable, remote or malformed DISPLAY it
 * fails without writing its result. ScopedDisplay sets or clears DISPLAY for one case and puts the
 * old value back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/gdicmn.h>

#include "platform/x11/XScreenSize.h"

namespace {

// Sets or clears DISPLAY for its lifetime.
class ScopedDisplay {
 public:
  // The old value is copied into a string, because setenv and unsetenv may invalidate the pointer
  // getenv returned.
  explicit ScopedDisplay(const char* display) {
    const char* current = std::getenv("DISPLAY");
    had_ = current != nullptr;
    if (had_) previous_ = current;
    if (display == nullptr)
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display, 1);
  }
  ~ScopedDisplay() {
    if (had_)
      setenv("DISPLAY", previous_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

 private:
  bool had_ = false;
  std::string previous_;
};

TEST(XScreenSizeTest, TheScreenOfDisplayIsTheOneTheToolkitShows) {
  int width = 0, height = 0;
  wxDisplaySize(&width, &height);
  platform::XScreenSize size;
  ASSERT_TRUE(platform::ReadXScreenSize(size));
  EXPECT_EQ(size.width, width);
  EXPECT_EQ(size.height, height);
  const std::string display = std::getenv("DISPLAY");
  // A name without a screen gains ".0": ":99" is expected as ":99.0", while ":99.1" stays as it
  // is.
  EXPECT_EQ(size.name, display.find('.') == std::string::npos ? display + ".0" : display);
}

TEST(XScreenSizeTest, NoScreenWithoutAReachableLocalServer) {
  // Built before any case changes DISPLAY; for ":99" it is ":99.7", a screen the test server is
  // taken not to have. The string outlives the table that points into it.
  const std::string missingScreen = std::string(std::getenv("DISPLAY")) + ".7";
  struct Case {
    const char* name;
    const char* display;
  } cases[] = {
      {"unset", nullptr},
      {"empty", ""},
      {"no server on that display", ":4094"},
      {"no such screen", missingScreen.c_str()},
      // Never tried: a dead remote host could stall the caller for minutes.
      {"remote host", "192.0.2.1:0"},
      {"not a display name", "garbage"},
  };
  for (const Case& c : cases) {
    ScopedDisplay display(c.display);
    platform::XScreenSize size;
    // Set beforehand so that any write to the result on failure shows up as a changed width.
    size.width = -1;
    EXPECT_FALSE(platform::ReadXScreenSize(size)) << c.name;
    EXPECT_EQ(size.width, -1) << c.name << ": left untouched";
  }
}

}  // namespace
