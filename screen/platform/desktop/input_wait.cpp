// Waiting between display or terminal cycles: one poll on the window's
// connection or the terminal's keyboard, and on an eventfd that the game's
// thread writes to wake it.
#include "screen/platform/desktop/input_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "screen/platform.h"
#include "screen/platform/desktop/sdl_window.h"

namespace {

// Made before main, so that a wake never allocates and never finds none.
const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

timespec timeoutOf(double seconds) {
  // Kept within time_t: the layer's waits are milliseconds long.
  seconds = std::clamp(seconds, 0.0, 86400.0);
  timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  return ts;
}

WindowWatch beginWindowWatch() {
  if (!sdlWindow.window) return {};
  return sdlWindow.wayland ? beginWaylandWatch(sdlWindow.window) : beginX11Watch(sdlWindow.window);
}

}  // namespace

void platformWakeDisplay() {
  std::uint64_t one = 1;
  // Only a counter at its limit refuses, and that already owes a wake.
  [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
}

void platformWaitForInput(double seconds) {
  double end = platformClockSeconds() + seconds;
  // A connection that hung up is left to the next cycle, which finds it lost.
  bool watchWindow = true;
  for (;;) {
    WindowWatch window = watchWindow ? beginWindowWatch() : WindowWatch{};
    if (window.queued) return;
    pollfd watched[3] = {{wakeFd, POLLIN, 0}, {window.fd, POLLIN, 0}, {terminalKeyboardFd(), POLLIN, 0}};
    // A negative descriptor is left out by poll itself.
    timespec timeout = timeoutOf(end - platformClockSeconds());
    int ready = ppoll(watched, 3, &timeout, nullptr);
    bool windowInput = ready > 0 && (watched[1].revents & POLLIN);
    if (window.fd >= 0 && sdlWindow.wayland) windowInput = endWaylandWatch(windowInput);
    if (ready > 0 && (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL))) watchWindow = false;
    if (ready > 0 && watched[0].revents) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t taken = read(wakeFd, &count, sizeof count);
      return;
    }
    // The terminal's read finds a hang-up itself.
    if (windowInput || (ready > 0 && watched[2].revents)) return;
    if (ready == 0 || platformClockSeconds() >= end) return;
  }
}
