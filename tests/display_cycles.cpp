/*
 * Times the display thread's cycles by standing between the program and two library calls.
 * Creating a window marks the calling thread, and each later ppoll on that thread that times out
 * stores a time stamp in a fixed array. The readers load the counter first and touch only the
 * entries below it.
 */
#include "tests/display_cycles.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

extern "C" int __real_ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask);
extern "C" SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags);

namespace {

// Written by the display thread, read by the test's.
std::array<double, 1 << 16> cycleEnds;
// Raised with release order after the entry is written, so a reader that acquires the count also
// sees the entries it covers.
std::atomic<int> cycleCount{0};
std::atomic<double> longestCycle{0};
thread_local bool displayThread = false;

}  // namespace

extern "C" SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags) {
  displayThread = true;
  return __real_SDL_CreateWindow(title, x, y, width, height, flags);
}

extern "C" int __wrap_ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  int result = __real_ppoll(fds, count, timeout, mask);
  // Zero means the wait timed out; ready descriptors (above 0) and errors (-1) pass straight
  // through, as do other threads' polls.
  if (!displayThread || result != 0) return result;
  double now = steadySeconds();
  int i = cycleCount.load(std::memory_order_relaxed);
  if (i > 0 && i <= static_cast<int>(cycleEnds.size())) {
    double length = now - cycleEnds[static_cast<std::size_t>(i - 1)];
    if (length > longestCycle.load(std::memory_order_relaxed)) longestCycle.store(length, std::memory_order_relaxed);
  }
  if (i < static_cast<int>(cycleEnds.size())) {
    cycleEnds[static_cast<std::size_t>(i)] = now;
    cycleCount.store(i + 1, std::memory_order_release);
  }
  return result;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void resetDisplayCycles() {
  // Old time stamps stay in the array, but with a count of 0 no reader reaches them.
  cycleCount.store(0, std::memory_order_release);
  longestCycle.store(0);
}

std::vector<double> displayCycleEnds() {
  int count = std::min(cycleCount.load(std::memory_order_acquire), static_cast<int>(cycleEnds.size()));
  return std::vector<double>(cycleEnds.begin(), cycleEnds.begin() + count);
}

double lastDisplayCycleEnd() {
  int count = std::min(cycleCount.load(std::memory_order_acquire), static_cast<int>(cycleEnds.size()));
  return count > 0 ? cycleEnds[static_cast<std::size_t>(count - 1)] : 0;
}

double longestDisplayCycle() {
  int count = std::min(cycleCount.load(std::memory_order_acquire), static_cast<int>(cycleEnds.size()));
  // With a longest finished cycle of 0.010 s and a last end 0.25 s ago, the result is 0.25, so a
  // stalled display shows up before its cycle ends.
  double open = count > 0 ? steadySeconds() - cycleEnds[static_cast<std::size_t>(count - 1)] : 0;
  return std::max(longestCycle.load(), open);
}
