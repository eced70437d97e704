#include <cstdlib>

#include <wx/app.h>

#include "common/UnattendedBoxes.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/x11/X11WindowActivator.h"
#include "standalone/StandAloneApp.h"

wxIMPLEMENT_APP_NO_MAIN(StandAloneApp);

int main(int argc, char** argv) {
  // Shaped windows, window moves and transparency need X11, also under a
  // Wayland session.
  setenv("GDK_BACKEND", "x11", 1);
  platform::InstallLinuxPlatform();
  static platform::X11WindowActivator windowActivator;
  platform::Install<platform::IWindowActivator>(&windowActivator);
  // Nobody can answer a box of a failed assertion either.
  unattended::ReportAssertionsWhenUnattended();
  StandAloneApp::SetRawArguments(argc, argv);
  return StandAloneApp::FinalStatus(wxEntry(argc, argv));
}
