// The harness server program: the real machine behind the platform layer,
// the X11 back end for the toolkit, then the application.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/socket.h>

#include "common/UnattendedBoxes.h"
#include "common/Utils.h"
#include "platform/HostResolution.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/x11/X11WindowActivator.h"
#include "server/ServerApp.h"

wxIMPLEMENT_APP_NO_MAIN(ServerApp);

namespace {

// VANTORA_SERVER_LISTEN=HOST:PORT makes the server listen there instead of
// on every address at the harness port, so that tests and parallel jobs can
// each run a server of their own. The reason when the value is not of that
// form or its host does not resolve; "" when it was taken (or is not set).
std::string TakeListenAddress(ServerApp& app) {
  const char* value = std::getenv("VANTORA_SERVER_LISTEN");
  if (value == nullptr) return "";
  const std::string text = value;
  const std::string shown(ShownInLog(wxString::FromUTF8(text)).utf8_str());
  const std::string notHostAndPort = "VANTORA_SERVER_LISTEN must be HOST:PORT, not \"" + shown + "\"";
  // A line break would let the value pass as a host, and make a message
  // of its own where it is shown.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return notHostAndPort;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || colon + 6 < text.size())
    return notHostAndPort;
  unsigned long port = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return notHostAndPort;
    port = port * 10 + static_cast<unsigned long>(text[i] - '0');
  }
  if (port == 0 || port > 65535) return notHostAndPort;
  const wxString host = wxString::FromUTF8(text.substr(0, colon));
  // A host spelled as a number is an address, and only the plain dotted
  // form of one: the resolver reads 0127.0.0.1 as octal, and 127.1 and
  // 0x7f.1 as 127.0.0.1.
  if (IsNumericHostSpelling(host) && !IsDottedIpv4Address(host))
    return "VANTORA_SERVER_LISTEN: host \"" + text.substr(0, colon) + "\" is not a plain dotted IPv4 address";
  // The address is fixed here, so that nothing resolves the host again
  // another way; one that does not resolve would leave it listening on
  // every address instead.
  std::string reason;
  const std::string dotted = platform::ResolveIpv4Host(text.substr(0, colon), reason);
  if (dotted.empty())
    return "VANTORA_SERVER_LISTEN: host \"" + text.substr(0, colon) + "\" does not resolve to an IPv4 address: " +
           reason;
  app.SetListenAddress(wxString::FromUTF8(dotted), static_cast<unsigned short>(port));
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // Window raising by title and the desktop's other window operations need
  // X11, also under a Wayland session.
  setenv("GDK_BACKEND", "x11", 1);
  platform::InstallLinuxPlatform();
  static platform::X11WindowActivator windowActivator;
  platform::Install<platform::IWindowActivator>(&windowActivator);
  auto* app = new ServerApp;
  const std::string refusal = TakeListenAddress(*app);
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    delete app;
    return 2;
  }
  // Nobody can answer a box of a failed assertion either.
  unattended::ReportAssertionsWhenUnattended();
  // The toolkit runs the application object made here.
  wxApp::SetInstance(app);
  return wxEntry(argc, argv);
}
