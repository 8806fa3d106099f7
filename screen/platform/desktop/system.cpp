// The desktop platform's counter and sleep.
#include <time.h>

#include <algorithm>
#include <cstdint>

#include "screen/platform.h"

const bool platformRunsDisplayThread = true;
const char platformDefaultScaleHelp[] =
    "                 desktop's scale (Wayland's output scale; on X11 GDK_SCALE,\n"
    "                 else Xft.dpi / 96)";

double platformClockSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  auto count = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
  return static_cast<double>(count) * 1e-9;
}

void platformSleep(double seconds) {
  if (!(seconds > 0)) return;
  // Kept within time_t: the layer's sleeps are milliseconds long.
  seconds = std::min(seconds, 86400.0);
  timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// The window's keys arrive on the display thread; a poll has nothing to do.
void platformKeyboardPoll() {}
