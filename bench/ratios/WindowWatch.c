/*
 * Opens an X connection, listens for windows mapped under the root, and waits until one with a
 * given title is mapped and viewable. WindowWatchOpen installs an error handler that ignores
 * errors, interns the two title atoms and selects substructure events on the root. WindowWatchWait
 * drains queued events, checks mapped windows and title changes on viewable ones through HasTitle,
 * and sleeps in poll on the connection's socket until the deadline. WindowWatchClose ends the
 * connection and frees the watch.
 */
#include "WindowWatch.h"

#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The atoms are interned once at open, so HasTitle asks the server only for properties.
struct WindowWatch {
  Display* display;
  Atom netWmName;
  Atom utf8String;
};

// A window that went between its event and a look at it is no error here;
// Xlib's default handler would end the process.
static int IgnoreError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

struct WindowWatch* WindowWatchOpen(void) {
  // The handler is process-wide and is set before the display opens, so it covers every request
  // this connection makes.
  XSetErrorHandler(IgnoreError);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return NULL;
  struct WindowWatch* watch = calloc(1, sizeof *watch);
  if (watch == NULL) {
    XCloseDisplay(display);
    return NULL;
  }
  watch->display = display;
  watch->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  watch->utf8String = XInternAtom(display, "UTF8_STRING", False);
  // Substructure events on the root report maps of its children; XSync makes the server apply the
  // selection before this returns.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  return watch;
}

// Whether `window`'s _NET_WM_NAME, else its WM_NAME, is `title`.
static int HasTitle(struct WindowWatch* watch, Window window, const char* title) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = NULL;
  int same = 0;
  // A missing property, or one of another type, falls through to WM_NAME; `count` is compared as a
  // byte length with no terminator.
  if (XGetWindowProperty(watch->display, window, watch->netWmName, 0, 1024, False, watch->utf8String, &type, &format,
                         &count, &after, &value) == Success &&
      value != NULL && type == watch->utf8String) {
    same = strlen(title) == count && memcmp(value, title, count) == 0;
    XFree(value);
    return same;
  }
  // A property of another type is still returned and must be freed.
  if (value != NULL) XFree(value);
  char* name = NULL;
  if (XFetchName(watch->display, window, &name) && name != NULL) {
    same = strcmp(name, title) == 0;
    XFree(name);
  }
  return same;
}

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int WindowWatchWait(struct WindowWatch* watch, const char* title, int timeoutMs) {
  // An absolute deadline, e.g. 1500 ms from now is now plus 1.5 seconds.
  const double end = Now() + timeoutMs / 1000.0;
  for (;;) {
    while (XPending(watch->display) > 0) {
      XEvent event;
      XNextEvent(watch->display, &event);
      Window window = None;
      if (event.type == MapNotify) {
        window = event.xmap.window;
        // A title set after the map still counts.
        XSelectInput(watch->display, window, PropertyChangeMask);
      } else if (event.type == PropertyNotify &&
                 (event.xproperty.atom == watch->netWmName || event.xproperty.atom == XA_WM_NAME)) {
        window = event.xproperty.window;
        XWindowAttributes attributes;
        // A title change counts only on a window that is viewable now; a failed query, such as for
        // a window already gone, is skipped.
        if (!XGetWindowAttributes(watch->display, window, &attributes) || attributes.map_state != IsViewable)
          window = None;
      }
      if (window != None && HasTitle(watch, window, title)) return 1;
    }
    const double left = end - Now();
    if (left <= 0) return 0;
    struct pollfd connection = {ConnectionNumber(watch->display), POLLIN, 0};
    // The added millisecond keeps a remainder under one millisecond from giving a zero wait, e.g.
    // 0.0004 s left waits 1 ms; poll's result is not needed, as the loop checks XPending again.
    poll(&connection, 1, (int)(left * 1000) + 1);
  }
}

void WindowWatchClose(struct WindowWatch* watch) {
  if (watch == NULL) return;
  XCloseDisplay(watch->display);
  free(watch);
}
