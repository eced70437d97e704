/*
 * Finds a window by its title over a private Xlib connection and asks for it to be activated.
 * BringWindowToFront opens the display and hands the root to FindByTitle, which walks the window
 * manager's _NET_CLIENT_LIST, or two levels of the root's children without one, testing each
 * window with HasTitle. Activate then sends the _NET_ACTIVE_WINDOW request and, for a viewable
 * window, raises and focuses it directly. The whole search and activation run inside one
 * XErrorTrap, so a window that vanishes meanwhile only makes its own read fail.
 */
#include "platform/x11/X11WindowActivator.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/log.h>

#include "platform/x11/XErrorTrap.h"

// After the toolkit's headers: Xlib defines macros (None, Bool, Status) that
// clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreer {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};

// The items of a property of 32-bit format, e.g. a window list.
std::vector<Window> ReadWindowList(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  // Asks for up to 1<<20 32-bit items of type XA_WINDOW without deleting the property; a longer
  // list is cut there, with the rest counted in `remaining`.
  const int status = XGetWindowProperty(display, window, property, 0, 1 << 20, False, XA_WINDOW, &type, &format,
                                        &count, &remaining, &raw);
  // Owned before any check, so a buffer handed back with the wrong type or format is still freed.
  std::unique_ptr<unsigned char, XFreer> data(raw);
  if (status != Success || type != XA_WINDOW || format != 32 || raw == nullptr) return {};
  // Xlib hands 32-bit items back as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(raw);
  return std::vector<Window>(items, items + count);
}

std::vector<Window> ReadChildren(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* raw = nullptr;
  unsigned int count = 0;
  // A failed query hands back nothing to free.
  if (!XQueryTree(display, window, &root, &parent, &raw, &count)) return {};
  std::unique_ptr<Window, XFreer> children(raw);
  // A window without children may give back a null list with a count of 0.
  if (raw == nullptr) return {};
  return std::vector<Window>(raw, raw + count);
}

std::optional<std::string> ReadUtf8Name(Display* display, Window window) {
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  // The length is in 32-bit units: at most 1<<16 of them, 256 KiB of name; a longer title is cut
  // and then no longer compares equal.
  const int status = XGetWindowProperty(display, window, netWmName, 0, 1 << 16, False, utf8String, &type, &format,
                                        &count, &remaining, &raw);
  std::unique_ptr<unsigned char, XFreer> data(raw);
  // A name in another encoding yields nothing here; ReadWmName reads the property that HasTitle
  // tries next.
  if (status != Success || type != utf8String || format != 8 || raw == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(raw), count);
}

std::optional<std::string> ReadWmName(Display* display, Window window) {
  XTextProperty property{};
  if (!XGetWMName(display, window, &property) || property.value == nullptr) return std::nullopt;
  std::unique_ptr<unsigned char, XFreer> value(property.value);
  char** list = nullptr;
  int count = 0;
  // Converts the WM_NAME text from whatever encoding it carries into UTF-8 strings.
  if (Xutf8TextPropertyToTextList(display, &property, &list, &count) != Success || list == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> name;
  // Only the first string of the list is compared; an empty list gives no name.
  if (count > 0) name = std::string(list[0]);
  XFreeStringList(list);
  return name;
}

bool HasTitle(Display* display, Window window, const std::string& title) {
  // An empty optional never equals a string, so an unreadable name never matches; _NET_WM_NAME is
  // tried first.
  return ReadUtf8Name(display, window) == title || ReadWmName(display, window) == title;
}

std::optional<Window> FindByTitle(Display* display, Window root, const std::string& title) {
  const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
  const std::vector<Window> clients = ReadWindowList(display, root, clientList);
  // A non-empty client list is searched alone, even when the title is not in it; only an absent or
  // empty list falls back to the tree walk.
  if (!clients.empty()) {
    for (Window window : clients) {
      if (HasTitle(display, window, title)) return window;
    }
    return std::nullopt;
  }
  for (Window child : ReadChildren(display, root)) {
    if (HasTitle(display, child, title)) return child;
    // Grandchildren reach clients inside the frames of a reparenting manager; deeper windows are
    // not searched.
    for (Window grandchild : ReadChildren(display, child)) {
      if (HasTitle(display, grandchild, title)) return grandchild;
    }
  }
  return std::nullopt;
}

void Activate(Display* display, Window root, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // asked for by a pager-like tool, not the application
  event.xclient.data.l[1] = CurrentTime;
  // Sent to the root with both substructure masks, so the window manager receives the request.
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);

  XWindowAttributes attributes{};
  // Raise and focus are done directly only for a viewable window, since focusing an unmapped one
  // is an X error.
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
  }
}

}  // namespace

bool X11WindowActivator::BringWindowToFront(const wxString& title) {
  // A private connection, closed by DisplayCloser on every return.
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    wxLogVerbose("%s: no X display to look for \"%s\" on", "X11WindowActivator::BringWindowToFront", title);
    return false;
  }
  const Window root = DefaultRootWindow(display.get());
  std::optional<Window> window;
  {
    // The trap ends before the display closes: its destructor syncs this connection, so errors
    // from the search and the activation arrive while they are still ignored.
    XErrorTrap trap(display.get());
    window = FindByTitle(display.get(), root, title.utf8_string());
    if (window) Activate(display.get(), root, *window);
  }
  // True once the window is found, whether or not the activation took effect.
  return window.has_value();
}

}  // namespace platform
