#pragma once

#include <wx/icon.h>
#include <wx/taskbar.h>

class wxWindow;

// The notification-area icon: the run state in its tooltip, an idle and a
// running picture, and one menu item, "&Stop", enabled only while a run goes
// on (local or remote: it is the way to end a run). Its command travels to
// the application object. Main thread only.
class Taskbar : public wxTaskBarIcon {
 public:
  explicit Taskbar(wxWindow* frame);

  void SetIdleIcon(const wxIcon& icon) { idleIcon_ = icon; }
  void SetRunIcon(const wxIcon& icon) { runIcon_ = icon; }
  // Shows the icon currently shown with this tooltip and remembers it.
  void SetTooltip(const wxString& tooltip);
  void ShowRunning();
  void ShowIdle();

  const wxString& GetTooltip() const { return tooltip_; }
  bool IsStopEnabled() const { return stopEnabled_; }

 protected:
  wxMenu* CreatePopupMenu() override;

 private:
  void Show(const wxIcon& icon);

  wxIcon idleIcon_;
  wxIcon runIcon_;
  const wxIcon* shown_ = &idleIcon_;
  wxString tooltip_;
  bool stopEnabled_ = false;
};
