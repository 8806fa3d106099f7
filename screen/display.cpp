#include "screen/display.h"

#include <fpu_control.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "screen/console.h"
#include "screen/console_text.h"
#include "screen/palette.h"
#include "screen/platform.h"

ScreenState* graphicsScreen = nullptr;
DisplayLock displayLock;

namespace {

std::string programPath;
std::thread displayThread;
std::atomic<bool> stopDisplay{false};

void displayThreadMain(std::promise<bool> opened, std::string title) {
  bool ok = platformOpenWindow(title);
  opened.set_value(ok);
  if (!ok) return;
  runEvery10Ms(stopDisplay, runDisplayCycle);
  platformCloseWindow();
}

bool openWindow(const std::string& title) {
  if (!platformRunsDisplayThread) return platformOpenWindow(title);
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  stopDisplay.store(false);
  displayThread = std::thread(displayThreadMain, std::move(opened), title);
  bool ok = result.get();
  if (!ok) displayThread.join();
  return ok;
}

// Closes the window and releases the screen state; the console is untouched.
void closeGraphics() {
  if (!graphicsScreen) return;
  if (platformRunsDisplayThread) {
    stopDisplay.store(true, std::memory_order_release);
    displayThread.join();
  } else {
    platformCloseWindow();
  }
  DisplayGuard guard(displayLock);
  delete graphicsScreen;
  graphicsScreen = nullptr;
}

void openGraphics() {
  closeGraphics();
  auto* state = new ScreenState;
  state->palette = defaultPalette();
  state->changedRows.fill(true);
  state->defaultAspect = static_cast<float>(200.0 / 320.0 * 4.0 / 3.0);
  state->windowTitle = windowTitleFromPath(programPath);
  if (!openWindow(state->windowTitle)) {
    delete state;
    // No window and no full screen: the game goes on in the terminal.
    startConsoleText();
    return;
  }
  stopConsoleText();
  DisplayGuard guard(displayLock);
  graphicsScreen = state;
}

}  // namespace

thread_local int DisplayLock::depth_ = 0;

void DisplayLock::lock() {
  if (depth_++ > 0) return;
  while (displayWaiting_.load(std::memory_order_acquire)) std::this_thread::yield();
  mutex_.lock();
}

void DisplayLock::unlock() {
  if (--depth_ == 0) mutex_.unlock();
}

void DisplayLock::lockForDisplay() {
  if (depth_++ > 0) return;
  displayWaiting_.store(true, std::memory_order_release);
  mutex_.lock();
  displayWaiting_.store(false, std::memory_order_release);
}

DisplayCycleGuard::DisplayCycleGuard() {
  if (platformRunsDisplayThread) {
    displayLock.lockForDisplay();
  } else {
    displayLock.lock();
  }
}

DisplayCycleGuard::~DisplayCycleGuard() { displayLock.unlock(); }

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

void markRowsChanged(int firstRow, int lastRow) {
  if (firstRow < 0) firstRow = 0;
  if (lastRow >= screenHeight) lastRow = screenHeight - 1;
  for (int y = firstRow; y <= lastRow; ++y) graphicsScreen->changedRows[y] = true;
}

void startUpLayer(int argc, char** argv) {
  programPath = argc > 0 && argv[0] ? argv[0] : "";
  std::fesetround(FE_TONEAREST);
  fpu_control_t control;
  _FPU_GETCW(control);
  control = (control & ~(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE | _FPU_RC_ZERO)) | _FPU_EXTENDED |
            _FPU_RC_NEAREST;
  _FPU_SETCW(control);
}

void setScreenMode(int mode, std::optional<int>, std::optional<int>) {
  if (mode == 13) {
    openGraphics();
    return;
  }
  if (mode != 0) return;
  closeGraphics();
  stopConsoleText();
  consoleResize(80, 25);
  consoleClear();
  consoleResetTextWindow();
}

void setPaletteEntry(int index, int value, std::optional<int> green, std::optional<int> blue) {
  DisplayGuard guard(displayLock);
  if (!graphicsScreen) return;
  int red6 = value & 63;
  int green6 = green ? *green & 63 : (value >> 8) & 63;
  int blue6 = blue ? *blue & 63 : (value >> 16) & 63;
  graphicsScreen->palette[index & 255] = {sixBitToEight(red6), sixBitToEight(green6), sixBitToEight(blue6)};
  // A palette entry is looked up when the picture is shown: every row may change.
  graphicsScreen->changedRows.fill(true);
}

void setConsoleSize(int columns, int rows) {
  consoleResize(columns, rows);
  consoleResetTextWindow();
  consoleHome();
}

void setConsoleTextColor(int foreground, std::optional<int> background) {
  if (consoleTextActive()) {
    consoleTextColor(foreground, background);
    return;
  }
  consoleSetColor(foreground, background);
}

void endProgram(int status) {
  closeGraphics();
  stopConsoleText();
  std::fflush(stdout);
  std::exit(status);
}

void runDisplayCycle() {
  ScreenState* screen;
  {
    DisplayCycleGuard guard;
    screen = graphicsScreen;
    if (!screen) return;
    for (int y = 0; y < screenHeight; ++y) {
      if (!screen->changedRows[y]) continue;
      auto row = screen->frame.begin() + y * screenWidth;
      std::copy(row, row + screenWidth, screen->shown.frame.begin() + y * screenWidth);
    }
    screen->shown.palette = screen->palette;
    screen->shown.rows = screen->changedRows;
    screen->changedRows.fill(false);
  }
  // The screen state outlives the cycle: it is released only after the
  // display thread has ended.
  platformShowRows(screen->shown.frame, screen->shown.palette, screen->shown.rows);
  platformPumpEvents();
}

std::string windowTitleFromPath(std::string_view path) {
  auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}
