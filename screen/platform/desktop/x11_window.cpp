#include "screen/platform/desktop/x11_window.h"

#include <SDL2/SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif
#include <unistd.h>

#include <string>
#include <vector>

#include "screen/layer.h"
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

void keepBorderFromResizing(SDL_Window* window, bool keep) {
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
    hints->base_width = screenWidth;
    hints->base_height = screenHeight;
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
#endif
}
