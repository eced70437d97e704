/*
 * Acts as the screen's system tray for icons that ask to dock. The constructor opens the display,
 * creates a strip window four icons wide, claims the tray selection of screen 0 and announces it
 * on the root window. Pump() then drains queued events: a dock request reparents the icon into the
 * strip through Impl::Dock, and a DestroyNotify drops it from `icons`. The geometry getters
 * compute positions from `origin` and the icon size alone. The destructor hands docked icons back
 * to the root. When XOpenDisplay fails, `display` stays null, and every method that talks to X
 * returns early.
 */
#include "tests/standalone/TrayHost.h"

#include <vector>

// Xlib comes last: its macros clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kIconSize = 24;
constexpr int kWidth = 4 * kIconSize;
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;

}  // namespace

struct TrayHost::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom selection = 0;
  Atom opcode = 0;
  Atom xembed = 0;
  wxPoint origin;
  std::vector<Window> icons;

  // Places the icon in the slot numbered by how many are docked: the third icon goes to x = 2 * 24
  // = 48. An icon already in `icons` is left as it is.
  void Dock(Window icon) {
    for (Window known : icons)
      if (known == icon) return;
    // Lets Pump() see the icon's DestroyNotify.
    XSelectInput(display, icon, StructureNotifyMask);
    XReparentWindow(display, icon, window, static_cast<int>(icons.size()) * kIconSize, 0);
    XResizeWindow(display, icon, kIconSize, kIconSize);
    XEvent notify{};
    notify.xclient.type = ClientMessage;
    notify.xclient.window = icon;
    notify.xclient.message_type = xembed;
    notify.xclient.format = 32;
    notify.xclient.data.l[0] = CurrentTime;
    notify.xclient.data.l[1] = kEmbeddedNotify;
    // The XEmbed embedded-notify message names the embedder, our strip window, in its fourth data
    // word.
    notify.xclient.data.l[3] = static_cast<long>(window);
    notify.xclient.data.l[4] = 0;
    XSendEvent(display, icon, False, NoEventMask, &notify);
    XMapRaised(display, icon);
    icons.push_back(icon);
    XFlush(display);
  }
};

TrayHost::TrayHost(const wxPoint& origin, bool asPanel) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.origin = origin;
  d.display = XOpenDisplay(nullptr);
  if (d.display == nullptr) return;
  const Window root = DefaultRootWindow(d.display);
  XSetWindowAttributes attributes{};
  // Without a panel, override-redirect keeps any window manager from moving or framing the strip.
  attributes.override_redirect = asPanel ? False : True;
  attributes.background_pixel = 0x404040;
  d.window = XCreateWindow(d.display, root, origin.x, origin.y, kWidth, kIconSize, 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  if (asPanel) {
    const Atom dock = XInternAtom(d.display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d.display, d.window, XInternAtom(d.display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // Left, right, top, bottom, then the start and end of each strip: the
    // top strip down to its lower edge, across its width.
    const long strut[12] = {0, 0, origin.y + kIconSize, 0, 0, 0, 0, 0, origin.x, origin.x + kWidth - 1, 0, 0};
    // With origin (100, 0), this reserves the top 24 pixels from x 100 to x 195.
    XChangeProperty(d.display, d.window, XInternAtom(d.display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    // The older property takes only the first four values: left, right, top and bottom.
    XChangeProperty(d.display, d.window, XInternAtom(d.display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    // Where it asked to stand, not where the manager would place it.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PPosition;
    hints->x = origin.x;
    hints->y = origin.y;
    XSetWMNormalHints(d.display, d.window, hints);
    XFree(hints);
  }
  // SubstructureNotifyMask reports the destruction of docked children, which are now our
  // subwindows.
  XSelectInput(d.display, d.window, SubstructureNotifyMask | StructureNotifyMask);
  XMapRaised(d.display, d.window);
  d.selection = XInternAtom(d.display, "_NET_SYSTEM_TRAY_S0", False);
  d.opcode = XInternAtom(d.display, "_NET_SYSTEM_TRAY_OPCODE", False);
  d.xembed = XInternAtom(d.display, "_XEMBED", False);
  const long horizontal = 0;
  XChangeProperty(d.display, d.window, XInternAtom(d.display, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&horizontal), 1);
  // IsReady() compares the selection owner with our window, and that holds only once this request
  // has been taken.
  XSetSelectionOwner(d.display, d.selection, d.window, CurrentTime);
  // Icons made before the tray existed learn of it from this announcement.
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(d.display, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = static_cast<long>(d.selection);
  manager.xclient.data.l[2] = static_cast<long>(d.window);
  // Goes to the root with StructureNotifyMask, so that every client watching the root hears of the
  // new tray.
  XSendEvent(d.display, root, False, StructureNotifyMask, &manager);
  // Makes the selection and the announcement take effect before the constructor returns.
  XSync(d.display, False);
}

TrayHost::~TrayHost() {
  if (impl_->display == nullptr) return;
  // Docked icons go back to the root rather than die with our window.
  for (Window icon : impl_->icons) XReparentWindow(impl_->display, icon, DefaultRootWindow(impl_->display), 0, 0);
  XDestroyWindow(impl_->display, impl_->window);
  XCloseDisplay(impl_->display);
}

bool TrayHost::IsReady() const {
  return impl_->display != nullptr && XGetSelectionOwner(impl_->display, impl_->selection) == impl_->window;
}

void TrayHost::Pump() {
  Impl& d = *impl_;
  if (d.display == nullptr) return;
  // Handles only the events already queued, so a caller's wait loop is never blocked here.
  while (XPending(d.display) > 0) {
    XEvent event;
    XNextEvent(d.display, &event);
    // In a tray opcode message, data word 1 is the opcode, where 0 asks to dock, and data word 2
    // is the icon window.
    if (event.type == ClientMessage && event.xclient.message_type == d.opcode &&
        event.xclient.data.l[1] == kRequestDock)
      d.Dock(static_cast<Window>(event.xclient.data.l[2]));
    // A destroyed icon may be reported through both masks; erasing an absent window changes
    // nothing.
    if (event.type == DestroyNotify)
      std::erase(d.icons, event.xdestroywindow.window);
  }
}

wxRect TrayHost::Rect() const { return wxRect(impl_->origin, wxSize(kWidth, kIconSize)); }

int TrayHost::IconCount() const { return static_cast<int>(impl_->icons.size()); }

wxPoint TrayHost::IconCentre(int index) const {
  // Index 1 gives origin + (36, 12). `index` is not checked against IconCount().
  return impl_->origin + wxPoint(index * kIconSize + kIconSize / 2, kIconSize / 2);
}

wxRect TrayHost::ShownPopupMenu() const {
  Display* display = impl_->display;
  if (display == nullptr) return wxRect();
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom popup = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Only top-level windows are searched, and their x and y are taken as screen coordinates.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return wxRect();
  wxRect found;
  // The loop stops once a match has given a rectangle that is not empty.
  for (unsigned i = 0; i < count && found.IsEmpty(); ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, children[i], type, 0, 1, False, XA_ATOM, &actual, &format, &items, &after,
                           &value) == Success &&
        value != nullptr) {
      // Reads only the first type atom of the window, and compares it with the popup-menu type.
      if (items == 1 && *reinterpret_cast<Atom*>(value) == popup)
        found = wxRect(attributes.x, attributes.y, attributes.width, attributes.height);
      XFree(value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}
