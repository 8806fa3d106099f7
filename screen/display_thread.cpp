#include "screen/display_thread.h"

#include <algorithm>
#include <future>
#include <string>
#include <thread>

#include "screen/display_lock.h"
#include "screen/platform.h"
#include "screen/screen_state.h"

namespace {

std::thread displayThread;
std::atomic<bool> stopDisplay{false};

// The display side's copy of what it shows next: taken under the lock,
// shown after releasing it, so a slow present never holds up the game.
struct Snapshot {
  FrameBuffer frame{};
  Palette palette{};
  RowFlags rows{};
};
Snapshot shown;

void displayThreadMain(std::promise<bool> opened, std::string title) {
  bool ok = platformOpenWindow(title);
  opened.set_value(ok);
  if (!ok) return;
  runEvery10Ms(stopDisplay, runDisplayCycle);
  platformCloseWindow();
}

}  // namespace

bool openDisplay(std::string_view title) {
  if (!platformRunsDisplayThread) return platformOpenWindow(title);
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  stopDisplay.store(false);
  displayThread = std::thread(displayThreadMain, std::move(opened), std::string(title));
  bool ok = result.get();
  if (!ok) displayThread.join();
  return ok;
}

void closeDisplay() {
  if (!platformRunsDisplayThread) {
    platformCloseWindow();
    return;
  }
  stopDisplay.store(true, std::memory_order_release);
  displayThread.join();
}

void runEvery10Ms(const std::atomic<bool>& stop, void (*cycle)()) {
  // Deadline pacing keeps the period at 10 ms whatever a cycle costs.
  double next = platformClockSeconds();
  while (!stop.load(std::memory_order_acquire)) {
    cycle();
    next += 0.010;
    double now = platformClockSeconds();
    if (next > now) {
      platformSleep(next - now);
    } else {
      next = now;
    }
  }
}

void runDisplayCycle() {
  {
    DisplayCycleGuard guard;
    ScreenState* screen = graphicsScreen;
    if (!screen) return;
    for (int y = 0; y < screenHeight; ++y) {
      if (!screen->changedRows[y]) continue;
      auto row = screen->frame.begin() + y * screenWidth;
      std::copy(row, row + screenWidth, shown.frame.begin() + y * screenWidth);
    }
    shown.palette = screen->palette;
    shown.rows = screen->changedRows;
    screen->changedRows.fill(false);
  }
  platformShowRows(shown.frame, shown.palette, shown.rows);
  platformPumpEvents();
}
