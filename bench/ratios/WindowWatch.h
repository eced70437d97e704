// Watches the X display named by DISPLAY for a top-level window to be
// mapped, for measures that time a program to its first window. C, so that
// the X11 headers stay out of the measures' C++ files.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct WindowWatch;

// Opens the display and starts listening for top-level windows; open it
// before the program starts, so that no map is missed. NULL without a
// display.
struct WindowWatch* WindowWatchOpen(void);
// Waits until a top-level window titled exactly `title` (UTF-8) is mapped:
// 1 when it was within `timeoutMs`, else 0.
int WindowWatchWait(struct WindowWatch* watch, const char* title, int timeoutMs);
void WindowWatchClose(struct WindowWatch* watch);

#ifdef __cplusplus
}
#endif
