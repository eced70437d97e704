#pragma once

#include <memory>

#include <wx/gdicmn.h>

// A notification area of our own on the test's X server, where the X server
// has none: it takes the tray selection of screen 0, docks the icons that
// ask (the system tray and XEmbed protocols), and shows them side by side in
// a small window of its own, so that a test can click an icon as a person
// would. Pump() handles what arrived; call it while waiting.
class TrayHost {
 public:
  // `origin`: where its window stands on the screen. A tray `asPanel` at
  // the top edge is a dock window that reserves its strip of the screen
  // (a strut), as a desktop's panel does, so that a window manager takes
  // it out of the work area; otherwise no manager sees it.
  explicit TrayHost(const wxPoint& origin, bool asPanel = false);
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  // Whether it owns the tray selection.
  bool IsReady() const;
  void Pump();
  int IconCount() const;
  // Its window's rectangle on the screen.
  wxRect Rect() const;
  // The middle of docked icon `index` on the screen.
  wxPoint IconCentre(int index) const;
  // The first popup menu shown on the screen: its rectangle, or an empty one.
  wxRect ShownPopupMenu() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
