/*
 * Shows a tray icon that switches between a running and an idle picture under one tooltip, with a
 * Stop menu entry enabled only while running whose command goes on to the application object.
 */
#include "standalone/Taskbar.h"

#include <wx/app.h>
#include <wx/menu.h>

#include "standalone/AppConstants.h"

Taskbar::Taskbar(wxWindow*) {
  // The menu's command is the application's business: a run is stopped there.
  Bind(wxEVT_MENU, [](wxCommandEvent& event) {
    if (wxTheApp != nullptr) wxTheApp->ProcessEvent(event);
  }, app::kTrayStopId);
}

void Taskbar::Show(const wxIcon& icon) {
  shown_ = &icon;
  // An icon that is not ok is still remembered, so a later tooltip change retries it, but the tray
  // keeps its previous picture.
  if (icon.IsOk()) SetIcon(icon, tooltip_);
}

void Taskbar::SetTooltip(const wxString& tooltip) {
  tooltip_ = tooltip;
  Show(*shown_);
}

void Taskbar::ShowRunning() {
  stopEnabled_ = true;
  Show(runIcon_);
}

void Taskbar::ShowIdle() {
  stopEnabled_ = false;
  Show(idleIcon_);
}

wxMenu* Taskbar::CreatePopupMenu() {
  auto* menu = new wxMenu;
  menu->Append(app::kTrayStopId, "&Stop", wxString(), wxITEM_NORMAL);
  menu->Enable(app::kTrayStopId, stopEnabled_);
  return menu;
}
