// Key to screen as a player sees it: presses a key with XTEST and times the
// moment a region of a window shows something else, watched from this
// separate X client through XDamage (woken by the server when the region is
// drawn on, then a look at its pixels). bench/latency_runs.py runs it.
//
//   keyLatency WINDOW X,Y,W,H KEY PRESSES [THEN...]
//
// WINDOW is a window's title or its id; the region is in its pixels.
// Each measured press of KEY is followed by the keys THEN, unmeasured, that
// bring the screen back to where KEY is answered again (none: KEY answers
// itself, as P does a pause). Prints one delay in milliseconds per press;
// exit status 1 when one was never answered.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/clock_seconds.h"
#include "tests/x_window.h"

namespace {

struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Watch {
  Display* display = nullptr;
  Window window = None;
  Region region;
  int damageEvent = 0;
};

std::vector<char> pixelsOf(const Watch& watch) {
  XImage* image = XGetImage(watch.display, watch.window, watch.region.x, watch.region.y,
                            static_cast<unsigned>(watch.region.width), static_cast<unsigned>(watch.region.height),
                            AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
  XDestroyImage(image);
  return pixels;
}

bool meets(const XRectangle& area, const Region& region) {
  return area.x < region.x + region.width && region.x < area.x + area.width && area.y < region.y + region.height &&
         region.y < area.y + area.height;
}

// Damage that came before the press is no answer.
void dropPending(Display* display) {
  XSync(display, False);
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

// The time the region first showed something other than before, or 0 when
// it had not by the deadline. Woken by damage on it, then looked at.
double firstChange(const Watch& watch, const std::vector<char>& before, double deadline) {
  for (;;) {
    while (XPending(watch.display)) {
      XEvent event;
      XNextEvent(watch.display, &event);
      double seen = now();
      if (event.type != watch.damageEvent + XDamageNotify) continue;
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (meets(damage.area, watch.region) && pixelsOf(watch) != before) return seen;
    }
    double left = deadline - now();
    if (left <= 0) return 0;
    pollfd connection{ConnectionNumber(watch.display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left * 1000) + 1);
  }
}

void tap(Display* display, KeyCode code) {
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XFlush(display);
}

KeyCode codeOf(Display* display, const char* name) {
  KeySym symbol = XStringToKeysym(name);
  return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s WINDOW X,Y,W,H KEY PRESSES [THEN...]\n", argv[0]);
    return 2;
  }
  Watch watch;
  watch.display = XOpenDisplay(nullptr);
  if (!watch.display) return std::fprintf(stderr, "no X display\n"), 2;
  int eventBase, errorBase, major, minor;
  if (!XDamageQueryExtension(watch.display, &watch.damageEvent, &errorBase) ||
      !XTestQueryExtension(watch.display, &eventBase, &errorBase, &major, &minor)) {
    return std::fprintf(stderr, "the X server lacks DAMAGE or XTEST\n"), 2;
  }
  std::string name = argv[1];
  bool isId = name.find_first_not_of("0123456789") == std::string::npos || name.rfind("0x", 0) == 0;
  watch.window = isId ? std::strtoul(name.c_str(), nullptr, 0) : waitForMappedWindow(watch.display, name);
  if (!watch.window) return std::fprintf(stderr, "no window %s\n", argv[1]), 2;
  if (std::sscanf(argv[2], "%d,%d,%d,%d", &watch.region.x, &watch.region.y, &watch.region.width,
                  &watch.region.height) != 4) {
    return std::fprintf(stderr, "bad region %s\n", argv[2]), 2;
  }
  KeyCode key = codeOf(watch.display, argv[3]);
  int presses = std::atoi(argv[4]);
  std::vector<KeyCode> then;
  for (int i = 5; i < argc; ++i) then.push_back(codeOf(watch.display, argv[i]));
  XDamageCreate(watch.display, watch.window, XDamageReportRawRectangles);

  for (int i = 0; i < presses; ++i) {
    // The presses fall at every phase of a 10 ms display cycle in turn.
    pause(0.060 + 0.001 * ((i * 37) % 100) / 10.0);
    dropPending(watch.display);
    std::vector<char> before = pixelsOf(watch);
    double pressed = now();
    XTestFakeKeyEvent(watch.display, key, True, 0);
    XFlush(watch.display);
    double answered = firstChange(watch, before, pressed + 2.0);
    XTestFakeKeyEvent(watch.display, key, False, 0);
    XFlush(watch.display);
    if (answered == 0) return std::fprintf(stderr, "press %d was never answered\n", i + 1), 1;
    std::printf("%.3f\n", (answered - pressed) * 1e3);
    std::fflush(stdout);
    for (KeyCode next : then) {
      pause(0.060);
      tap(watch.display, next);
    }
  }
  XCloseDisplay(watch.display);
  return 0;
}
