#pragma once

#include <wx/string.h>

namespace platform {

// Brings a top-level window of the desktop to the front, found by its title.
// Main thread only.
class IWindowActivator {
 public:
  IWindowActivator() = default;
  virtual ~IWindowActivator() = default;
  IWindowActivator(const IWindowActivator&) = delete;
  IWindowActivator& operator=(const IWindowActivator&) = delete;

  // Looks for a top-level window whose title is exactly `title` and makes it
  // the foreground window. True when such a window was found; false when
  // there is none or no display to look on.
  virtual bool BringWindowToFront(const wxString& title) = 0;
};

}  // namespace platform
