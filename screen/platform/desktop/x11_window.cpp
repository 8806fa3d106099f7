#include "screen/platform/desktop/x11_window.h"

#include <SDL2/SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen/layer.h"
#include "screen/options.h"
#include "screen/picture.h"
#include "screen/platform.h"
#include "screen/platform/desktop/write_all.h"

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The values of a 32-bit property (atoms, windows), empty when it is not set.
std::vector<unsigned long> propertyValues(Display* display, ::Window target, const char* name, Atom type) {
  Atom actualType;
  int format;
  unsigned long count, remaining;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, target, XInternAtom(display, name, False), 0, 65536, False, type, &actualType,
                         &format, &count, &remaining, &data) == Success &&
      data && format == 32) {
    auto items = reinterpret_cast<unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

// A window manager leaves its properties on the root window when it ends;
// its check window, a child of the root that names itself, goes with it.
bool windowManagerRunning(Display* display) {
  ::Window root = DefaultRootWindow(display);
  auto check = propertyValues(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1) return false;
  ::Window rootOut, parent, *children = nullptr;
  unsigned int count = 0;
  bool alive = false;
  if (XQueryTree(display, root, &rootOut, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) alive = alive || children[i] == check[0];
    if (children) XFree(children);
  }
  return alive && propertyValues(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
}

// The line to write when the display is lost, made while nothing is wrong.
std::string displayLostLine;
bool displayLossCaught = false;
XIOErrorHandler handlerFound = nullptr;

// Xlib calls this on the thread that met the broken connection, inside
// SDL's event pumping, and exits itself if it returns: it must not return.
int onDisplayLost(Display*) {
  platformGiveBackTerminal();
  writeAll(STDERR_FILENO, displayLostLine.data(), displayLostLine.size());
  // No exit handlers or static destructors: the game's thread is still running.
  _exit(1);
}

// The resources xrdb put on the root window, as they are now: Xlib's copy
// (XResourceManagerString) is what they were when the connection opened.
std::string currentResources(Display* display) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), 0,
                         1 << 20, False, XA_STRING, &type, &format, &count, &remaining, &data) == Success &&
      data && format == 8) {
    text.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return text;
}

// Xft.dpi, or 0 when it is not set.
double xftDpi(Display* display) {
  std::string resources = currentResources(display);
  if (resources.empty()) return 0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources.c_str());
  if (!database) return 0;
  char* type = nullptr;
  XrmValue value{};
  double dpi = 0;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) dpi = std::atof(value.addr);
  XrmDestroyDatabase(database);
  return dpi;
}
#endif

}  // namespace

void exitWhenDisplayLost() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // The display SDL's X11 driver connects to.
  const char* name = SDL_getenv("DISPLAY");
  displayLostLine = programTitle() + ": the display " + (name ? name : "") + " was lost\n";
  XIOErrorHandler previous = XSetIOErrorHandler(onDisplayLost);
  if (!displayLossCaught) handlerFound = previous;
  displayLossCaught = true;
#endif
}

void forgetDisplayLoss() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!displayLossCaught) return;
  XSetIOErrorHandler(handlerFound);
  displayLossCaught = false;
  handlerFound = nullptr;
#endif
}

bool fullScreenPossible(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  if (!windowManagerRunning(display)) return false;
  auto supported = propertyValues(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM);
  Atom fullScreenState = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  for (unsigned long atom : supported) {
    if (atom == fullScreenState) return true;
  }
  return false;
#else
  return true;
#endif
}

FrameExtents x11FrameExtents(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  Display* display = info.info.x11.display;
  ::Window root = DefaultRootWindow(display);
  if (!windowManagerRunning(display)) return {};
  Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  auto supported = propertyValues(display, root, "_NET_SUPPORTED", XA_ATOM);
  if (std::find(supported.begin(), supported.end(), request) == supported.end()) return {};
  auto extents = [&] { return propertyValues(display, info.info.x11.window, "_NET_FRAME_EXTENTS", XA_CARDINAL); };
  auto values = extents();
  if (values.size() != 4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = info.info.x11.window;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    // The window manager answers by setting the property, within a few
    // milliseconds; one that never does costs a fifth of a second, once.
    for (int wait = 0; wait < 100 && values.size() != 4; ++wait) {
      SDL_Delay(2);
      values = extents();
    }
  }
  if (values.size() != 4) return {};
  auto extent = [](unsigned long value) { return static_cast<int>(std::min(value, 10000UL)); };
  return {extent(values[0]), extent(values[1]), extent(values[2]), extent(values[3])};
#else
  (void)window;
  return {};
#endif
}

bool x11WindowStateChanged(SDL_Window* window, const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != PropertyNotify) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && x.xproperty.window == info.info.x11.window &&
         x.xproperty.atom == XInternAtom(x.xproperty.display, "_NET_WM_STATE", False);
#else
  (void)window;
  (void)event;
  return false;
#endif
}

std::optional<bool> x11FullScreenState(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Display* display = info.info.x11.display;
  auto state = propertyValues(display, info.info.x11.window, "_NET_WM_STATE", XA_ATOM);
  return std::find(state.begin(), state.end(), XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)) != state.end();
#else
  (void)window;
  return std::nullopt;
#endif
}

void keepBorderFromResizing(SDL_Window* window, bool keep, int width, int height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  XGetWMNormalHints(display, info.info.x11.window, hints, &supplied);
  if (keep) {
    constexpr int step = 30000;
    hints->flags |= PBaseSize | PResizeInc;
    hints->base_width = width;
    hints->base_height = height;
    hints->width_inc = step;
    hints->height_inc = step;
  } else {
    hints->flags &= ~(PBaseSize | PResizeInc);
  }
  XSetWMNormalHints(display, info.info.x11.window, hints);
  XFree(hints);
  XFlush(display);
#else
  (void)window;
  (void)keep;
  (void)width;
  (void)height;
#endif
}

int x11DesktopScale(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  // As GTK reads it: a whole number; anything else leaves it unset. Past
  // the largest scale, however far, it gives that: strtol saturates.
  if (const char* gdkScale = SDL_getenv("GDK_SCALE")) {
    long scale = std::strtol(gdkScale, nullptr, 10);
    if (scale >= 1) return static_cast<int>(std::min(scale, static_cast<long>(largestScale)));
  }
  return scaleOfDpi(xftDpi(info.info.x11.display));
#else
  (void)window;
  return 0;
#endif
}
