// Whether SDL's event pump has anything to do. On X11 the pump reads the
// connection four times (two system calls each time it looks), about as
// much as a whole refresh of a few rows; most cycles nothing came. And the
// X connection watched between cycles.
#include <SDL2/SDL_syswm.h>

#include "screen/platform/desktop/input_wait.h"
#include "screen/platform/desktop/sdl_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace {

// After anything arrives, full pumps for a while: an input method answers a
// key over D-Bus, not over the X connection.
constexpr int pumpsAfterActivity = 25;
// And one full pump in ten regardless, for what SDL does on a clock of its
// own (keeping the screen saver off, every 30 s).
constexpr int longestQuiet = 10;

struct Watch {
  int quietCycles = 0;
  int pumpsOwed = 0;
};

Watch watch;

// Null where the connection cannot be watched (not X11): always pump. Asked
// every time, as the connection goes with the window.
void* x11Display(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#endif
  (void)window;
  return nullptr;
}

// Something is waiting: in SDL's own queue, or for Xlib, whether already in
// its queue, read by xcb meanwhile (the XSync of the last put reads events
// that come with its reply) or unread on the connection; one read that does
// not wait looks at all three.
bool somethingWaiting(void* connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  return XEventsQueued(static_cast<Display*>(connection), QueuedAfterReading) > 0;
#else
  (void)connection;
  return true;
#endif
}

}  // namespace

bool sdlEventsMayBeWaiting(SDL_Window* window) {
  void* display = x11Display(window);
  if (!display) return true;
  if (somethingWaiting(display)) {
    watch.pumpsOwed = pumpsAfterActivity;
  } else if (watch.pumpsOwed > 0) {
    --watch.pumpsOwed;
  } else if (++watch.quietCycles < longestQuiet) {
    return false;
  }
  watch.quietCycles = 0;
  return true;
}

WindowWatch beginX11Watch(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(x11Display(window));
  if (!display) return {};
  // Requests still in Xlib's buffer go out before the wait, not after it.
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XEventsQueued(display, QueuedAfterFlush) > 0) return {true};
  return {false, ConnectionNumber(display)};
#else
  (void)window;
  return {};
#endif
}
