#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

// Pointer and keys through the X server (the xdotool command, which uses
// XTest), and the pixels the X server shows, for tests that act as a person
// at the screen would.
namespace screen_input {

// Runs xdotool with `arguments`; true when it succeeded.
bool Xdo(const std::vector<std::string>& arguments);
// Its standard output, trimmed; empty on failure.
std::string XdoOutput(const std::vector<std::string>& arguments);
void MoveTo(const wxPoint& screen);
void ClickAt(const wxPoint& screen);
// For checks that something did not happen in this process's own windows:
// waits until every input event that the X server made before the call
// (the clicks, keys and moves of the xdotool runs that have ended) has
// reached the toolkit and been handled, and so has what the handlers
// posted. False when that does not come within a minute.
bool HandleInputSoFar();
// What the screen shows in `rect` (screen coordinates).
wxImage Grab(const wxRect& rect);
wxColour PixelAt(const wxPoint& screen);
// Relative luminance of a colour, as the contrast rules define it.
double Luminance(unsigned char r, unsigned char g, unsigned char b);
// The contrast of a label's text over what is behind it: the most frequent
// colour of `area` is taken as the background, the pixel farthest from it in
// luminance as the text.
double TextContrast(const wxImage& area);
// The largest shown window whose title is exactly `title`, of process `pid`
// when that is not 0: its position on the screen; wxDefaultPosition when
// there is none.
wxPoint WindowOrigin(const std::string& title, long pid = 0);
// Its window id, as xdotool takes it; empty when there is none.
std::string WindowId(const std::string& title, long pid = 0);
// Its rectangle on the screen; an empty one when there is none.
wxRect WindowRect(const std::string& title, long pid = 0);
// The middle of `rect`, where a click on a control lands.
wxPoint Centre(const wxRect& rect);
// What a window manager's close box does to that window: asks it to close
// (WM_DELETE_WINDOW). False when there is none.
bool PressCloseBox(const std::string& title, long pid = 0);

}  // namespace screen_input
