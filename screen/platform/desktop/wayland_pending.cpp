// The Wayland connection watched between cycles. SDL dispatches the default
// queue when it pumps; a wait holds a prepared read (libwayland's way for a
// poll not to miss what another read queued) and ends it either way.
#include <SDL2/SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

#include "screen/platform/desktop/input_wait.h"

#if defined(SDL_VIDEO_DRIVER_WAYLAND)

namespace {

// The display a read is prepared on, between the two halves.
wl_display* watched = nullptr;

wl_display* waylandDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND) return info.info.wl.display;
  return nullptr;
}

}  // namespace

WindowWatch beginWaylandWatch(SDL_Window* window) {
  wl_display* display = waylandDisplay(window);
  // A connection in error is left to the next cycle, which finds it lost.
  if (!display || wl_display_get_error(display) != 0) return {};
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return {true};
  // Refused while the default queue holds events: SDL's pump has work.
  if (wl_display_prepare_read(display) != 0) return {true};
  wl_display_flush(display);
  watched = display;
  return {false, wl_display_get_fd(display)};
}

bool endWaylandWatch(bool readable) {
  wl_display* display = watched;
  watched = nullptr;
  if (!display) return false;
  if (!readable) {
    wl_display_cancel_read(display);
    return false;
  }
  if (wl_display_read_events(display) != 0) return false;
  // Our buffers' releases go to a queue of our own; anything on the default
  // queue is SDL's to pump.
  if (wl_display_prepare_read(display) != 0) return true;
  wl_display_cancel_read(display);
  return false;
}

#else

WindowWatch beginWaylandWatch(SDL_Window*) { return {}; }
bool endWaylandWatch(bool) { return false; }

#endif
