#include "tests/standalone/ScreenInput.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>

#include <wx/colour.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "platform/x11/XErrorTrap.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/RunLoop.h"

// The toolkit's screen device context may hand back an older picture of
// the screen; the X server's own image is what a person sees. Xlib comes
// last: its macros clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace screen_input {

namespace {

std::vector<std::string> XdoCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace

bool Xdo(const std::vector<std::string>& arguments) {
  return testing_support::RunProgram({XdoCommand(arguments), {}, {}}) == 0;
}

std::string XdoOutput(const std::vector<std::string>& arguments) {
  std::string text;
  if (testing_support::RunProgramForOutput(XdoCommand(arguments), text) != 0) return std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Without --sync, which waits for ever when the pointer is already there;
// xdotool has handed the move to the X server when it returns.
void MoveTo(const wxPoint& screen) { Xdo({"mousemove", std::to_string(screen.x), std::to_string(screen.y)}); }

void ClickAt(const wxPoint& screen) {
  MoveTo(screen);
  Xdo({"click", "1"});
}

namespace {

Display* TestDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

bool HandleInputSoFar() {
  Display* display = wxGetX11Display();
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (display == nullptr || loop == nullptr) return false;
  // xdotool closes its connection with a round trip, so what it asked for
  // is done; this round trip on the toolkit's connection then puts every
  // event made so far into its queue, ahead of the answer.
  XSync(display, False);
  return testing_support::RunLoopUntil(
      [&] { return XEventsQueued(display, QueuedAlready) == 0 && !loop->Pending(); }, std::chrono::seconds(60));
}

wxImage Grab(const wxRect& rect) {
  Display* display = TestDisplay();
  wxImage image(rect.width, rect.height);
  if (display == nullptr) return image;
  XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                           static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  if (shot == nullptr) return image;
  for (int x = 0; x < rect.width; ++x)
    for (int y = 0; y < rect.height; ++y) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.SetRGB(x, y, pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff);
    }
  XDestroyImage(shot);
  return image;
}

wxColour PixelAt(const wxPoint& screen) {
  const wxImage image = Grab(wxRect(screen, wxSize(1, 1)));
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

double Luminance(unsigned char r, unsigned char g, unsigned char b) {
  const auto linear = [](unsigned char c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double TextContrast(const wxImage& area) {
  std::map<unsigned long, int> counts;
  for (int x = 0; x < area.GetWidth(); ++x)
    for (int y = 0; y < area.GetHeight(); ++y)
      ++counts[(static_cast<unsigned long>(area.GetRed(x, y)) << 16) | (area.GetGreen(x, y) << 8) | area.GetBlue(x, y)];
  unsigned long background = 0;
  int most = -1;
  for (const auto& [colour, count] : counts)
    if (count > most) {
      most = count;
      background = colour;
    }
  const double lb = Luminance(background >> 16 & 0xff, background >> 8 & 0xff, background & 0xff);
  double farthest = lb;
  for (const auto& entry : counts) {
    const unsigned long colour = entry.first;
    const double l = Luminance(colour >> 16 & 0xff, colour >> 8 & 0xff, colour & 0xff);
    if (std::abs(l - lb) > std::abs(farthest - lb)) farthest = l;
  }
  const double light = std::max(lb, farthest);
  const double dark = std::min(lb, farthest);
  return (light + 0.05) / (dark + 0.05);
}

namespace {

struct FoundWindow {
  Window id = 0;
  wxRect rect;
};

bool WindowPid(Display* display, Window window, long& pid) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_PID", False);
  const bool found = XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                        &after, &data) == Success &&
                     data != nullptr && format == 32 && count == 1;
  if (found) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data != nullptr) XFree(data);
  return found;
}

std::string WindowTitle(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 8)
    title.assign(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) title = name;
  if (name != nullptr) XFree(name);
  return title;
}

// Every window below `parent` that is shown, titled `title` and, when `pid`
// is not 0, of that process; the largest wins.
void Search(Display* display, Window parent, const std::string& title, long pid, FoundWindow& best) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return;
  for (unsigned int index = 0; index < count; ++index) {
    const Window id = children[index];
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes) == 0) continue;
    long windowPid = 0;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (attributes.map_state == IsViewable && WindowTitle(display, id) == title &&
        (pid <= 0 || (WindowPid(display, id, windowPid) && windowPid == pid)) &&
        XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
      const wxRect rect(x, y, attributes.width, attributes.height);
      if (best.id == 0 || rect.width * rect.height > best.rect.width * best.rect.height) best = FoundWindow{id, rect};
    }
    Search(display, id, title, pid, best);
  }
  if (children != nullptr) XFree(children);
}

// Of the matching windows the largest: a program's tray icon carries the
// program's name too.
FoundWindow FindWindow(const std::string& title, long pid) {
  FoundWindow best;
  Display* display = TestDisplay();
  if (display == nullptr) return best;
  // A window destroyed between listing and asking (a box just closed, a
  // menu) counts as "not that window"; the xdotool of this system fails
  // its whole search then, which reads as a window gone.
  const platform::XErrorTrap ignored(display);
  Search(display, DefaultRootWindow(display), title, pid, best);
  return best;
}

}  // namespace

std::string WindowId(const std::string& title, long pid) {
  const FoundWindow found = FindWindow(title, pid);
  return found.id == 0 ? std::string() : std::to_string(found.id);
}

wxRect WindowRect(const std::string& title, long pid) { return FindWindow(title, pid).rect; }

wxPoint WindowOrigin(const std::string& title, long pid) {
  const FoundWindow found = FindWindow(title, pid);
  return found.id == 0 ? wxDefaultPosition : found.rect.GetPosition();
}

bool PressCloseBox(const std::string& title, long pid) {
  const FoundWindow found = FindWindow(title, pid);
  Display* display = TestDisplay();
  if (found.id == 0 || display == nullptr) return false;
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = found.id;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, found.id, False, NoEventMask, &close) != 0;
  XFlush(display);
  return sent;
}

wxPoint Centre(const wxRect& rect) { return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2); }

}  // namespace screen_input
