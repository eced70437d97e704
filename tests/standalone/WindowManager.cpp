#include "tests/standalone/WindowManager.h"

#include <chrono>
#include <csignal>

#include "tests/support/RunLoop.h"

// Xlib comes last: its macros clash with other headers.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

Display* ManagerDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

WindowManager::WindowManager(std::string home) : home_(std::move(home)) {}

WindowManager::~WindowManager() { Stop(); }

bool WindowManager::IsManaging() {
  Display* display = ManagerDisplay();
  if (display == nullptr) return false;
  // Every manager of the ICCCM owns the selection WM_S<screen>; one that
  // follows the desktop conventions names its check window once it has set
  // itself up, and only then answers what windows ask of it.
  const Atom selection = XInternAtom(display, "WM_S0", False);
  if (XGetSelectionOwner(display, selection) == None) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                        &type, &format, &items, &after, &data) == Success &&
                     items == 1;
  if (data != nullptr) XFree(data);
  return named;
}

bool WindowManager::Start() {
  if (IsManaging()) return false;
  testing_support::ProgramCommand command;
  command.arguments = {"openbox", "--sm-disable"};
  command.environment = {"HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/config",
                         "XDG_CACHE_HOME=" + home_ + "/cache", "XDG_DATA_HOME=" + home_ + "/data"};
  command.outputFile = home_ + "/openbox-output";
  if (!process_.Start(command)) return false;
  if (!testing_support::RunLoopUntil([&] { return IsManaging() || process_.Ended(); }, 60000ms) || process_.Ended())
    return false;
  // Owning the screen is not yet taking windows in: a window shown before
  // the manager redirects the screen's windows to itself stays unframed for
  // good. Windows of our own are shown, one after another, until the
  // manager frames one.
  Display* display = ManagerDisplay();
  const Window root = DefaultRootWindow(display);
  const auto deadline = std::chrono::steady_clock::now() + 60000ms;
  while (std::chrono::steady_clock::now() < deadline && !process_.Ended()) {
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XFlush(display);
    const bool framed = testing_support::RunLoopUntil([&] {
      Window rootReturn = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display, probe, &rootReturn, &parent, &children, &count) == 0) return false;
      if (children != nullptr) XFree(children);
      return parent != root;
    }, 1000ms);
    XDestroyWindow(display, probe);
    XFlush(display);
    if (framed) return true;
  }
  return false;
}

void WindowManager::Stop() {
  if (process_.Pid() == 0 || process_.Ended()) return;
  process_.Signal(SIGTERM);
  if (!testing_support::RunLoopUntil([&] { return process_.Ended(); }, 60000ms)) process_.Kill();
  // The selection goes with the manager's connection.
  testing_support::RunLoopUntil([] { return !IsManaging(); }, 60000ms);
}
