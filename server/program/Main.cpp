// The harness server program: the real machine behind the platform layer,
// the X11 back end for the toolkit, then the application.
#include <cstdlib>

#include <wx/app.h>

#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/x11/X11WindowActivator.h"
#include "server/ServerApp.h"

wxIMPLEMENT_APP_NO_MAIN(ServerApp);

int main(int argc, char** argv) {
  // Window raising by title and the desktop's other window operations need
  // X11, also under a Wayland session.
  setenv("GDK_BACKEND", "x11", 1);
  platform::InstallLinuxPlatform();
  static platform::X11WindowActivator windowActivator;
  platform::Install<platform::IWindowActivator>(&windowActivator);
  return wxEntry(argc, argv);
}
