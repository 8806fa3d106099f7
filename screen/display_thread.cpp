#include "screen/display_thread.h"

#include <array>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "screen/display_lock.h"
#include "screen/display_wake.h"
#include "screen/platform.h"
#include "screen/screen_state.h"
#include "screen/thread_start.h"

const DisplayOutput windowOutput{platformOpenWindow, platformShowRows, platformPumpEvents, platformCloseWindow};

namespace {

const DisplayOutput* output = &windowOutput;
std::thread displayThread;
std::atomic<bool> stopDisplay{false};

// What the window shows: the picture as the display side last handed it
// out, and the rows the current cycle hands out. Taken under the lock and
// shown after releasing it, so a slow present never holds up the game.
struct Shown {
  FrameBuffer frame{};
  Palette palette{};
  RowFlags rows{};
  // Nothing shown yet: the first cycle hands out everything.
  bool blank = true;
};
Shown shown;

// The display side's own record of the open screen, read ahead of the lock
// but never read through without it, and the rows written before the last cycle.
struct ReadAhead {
  const ScreenState* screen = nullptr;
  RowFlags written{};
};
ReadAhead ahead;

static_assert(sizeof(Palette) == 3 * 256, "palettes compare as bytes");

std::uint8_t* rowOf(FrameBuffer& frame, int y) { return frame.data() + static_cast<std::ptrdiff_t>(y) * screenWidth; }
const std::uint8_t* rowOf(const FrameBuffer& frame, int y) {
  return frame.data() + static_cast<std::ptrdiff_t>(y) * screenWidth;
}

// Starts a fresh window's picture and publishes its screen.
void publish(ScreenState* screen) {
  shown.palette = Palette{};
  shown.rows.fill(false);
  shown.blank = true;
  ahead = ReadAhead{screen, {}};
  DisplayGuard guard(displayLock);
  graphicsScreen = screen;
}

void displayThreadMain(std::promise<bool> opened, std::string title, ScreenState* screen) {
  bool ok = output->open(title);
  if (ok) publish(screen);
  opened.set_value(ok);
  if (!ok) return;
  runEvery10Ms(stopDisplay, runDisplayCycle, output->pumpEvents);
  output->close();
}

// A hint to the cache, not a read: it may run without the lock. GCC drops a
// __builtin_prefetch whose address it finds used for nothing else.
void prefetch(const void* address, std::size_t bytes) {
  constexpr std::uintptr_t line = 64;
  auto first = reinterpret_cast<std::uintptr_t>(address) & ~(line - 1);
  auto end = reinterpret_cast<std::uintptr_t>(address) + bytes;
  for (std::uintptr_t at = first; at < end; at += line) {
    const char* byte = reinterpret_cast<const char*>(at);
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*byte));
#else
    __builtin_prefetch(byte);
#endif
  }
}

// After the sleep what the cycle reads under the lock has left this core's
// cache, and the game would wait while the cycle fetched it again: fetched
// here first, while the game finishes its operation, the flags, the palettes
// and the rows written last time, which the game is likely to write again.
void readAhead() {
  if (!ahead.screen) return;
  prefetch(&ahead.screen->changedRows, sizeof(RowFlags));
  prefetch(&ahead.screen->writtenRows, sizeof(RowFlags));
  prefetch(&ahead.screen->palette, sizeof(Palette));
  prefetch(&shown.palette, sizeof(Palette));
  for (int y = 0; y < screenHeight; ++y) {
    if (!ahead.written[y]) continue;
    prefetch(rowOf(ahead.screen->frame, y), screenWidth);
    prefetch(rowOf(shown.frame, y), screenWidth);
  }
}

// True when the row holds a pixel whose entry is marked in changed.
bool showsAny(const std::uint8_t* row, const std::array<std::uint8_t, 256>& changed) {
  for (int x = 0; x < screenWidth; x += 16) {
    unsigned hit = 0;
    for (int i = 0; i < 16; ++i) hit |= changed[row[x + i]];
    if (hit) return true;
  }
  return false;
}

// After a palette change: rows not handed out yet that show an entry whose
// colour changed go out too.
void markRowsShowingNewColors(const Palette& before) {
  std::array<std::uint8_t, 256> changed;
  for (int i = 0; i < 256; ++i) changed[i] = before[i] != shown.palette[i];
  // The rows' first pixels, usually all a row needs, are cold after the
  // sleep: asked for together they arrive together, not one miss at a time.
  for (int y = 0; y < screenHeight; ++y) {
    if (!shown.rows[y]) prefetch(rowOf(shown.frame, y), 16);
  }
  for (int y = 0; y < screenHeight; ++y) {
    if (!shown.rows[y]) shown.rows[y] = showsAny(rowOf(shown.frame, y), changed);
  }
}

}  // namespace

bool openDisplay(std::string_view title, ScreenState* screen, const DisplayOutput& to) {
  output = &to;
  if (!platformRunsDisplayThread) {
    if (!output->open(title)) return false;
    publish(screen);
    return true;
  }
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  stopDisplay.store(false);
  std::string why;
  if (!startThread(displayThread, why, displayThreadMain, std::move(opened), std::string(title), screen)) {
    endWithoutThread("display", why);
  }
  bool ok = result.get();
  if (!ok) displayThread.join();
  return ok;
}

void closeDisplay() {
  if (platformRunsDisplayThread) {
    stopDisplay.store(true, std::memory_order_release);
    platformWakeDisplay();
    displayThread.join();
  } else {
    output->close();
  }
  ahead = ReadAhead{};
}

void runEvery10Ms(const std::atomic<bool>& stop, void (*cycle)(), void (*collect)()) {
  // Deadline pacing keeps the period at 10 ms whatever a cycle costs.
  double next = platformClockSeconds();
  while (!stop.load(std::memory_order_acquire)) {
    cycle();
    next += 0.010;
    double now = platformClockSeconds();
    if (next <= now) next = now;
    while (now < next) {
      platformWaitForInput(next - now);
      if (stop.load(std::memory_order_acquire)) return;
      if (takeWakeForChange()) {
        // A change the game wants shown now; the deadlines stay as they were.
        cycle();
      } else {
        // At the deadline the cycle takes what came with the rest.
        if (platformClockSeconds() >= next) break;
        collect();
      }
      now = platformClockSeconds();
    }
  }
}

void runDisplayCycle() {
  Palette before;
  bool paletteChanged = false;
  bool first = shown.blank;
  {
    // The game finishes what it is doing while this cycle reads ahead.
    DisplayCycleGuard guard(readAhead);
    ScreenState* screen = graphicsScreen;
    if (!screen) return;
    // Only written rows can hold new bytes; the rows a palette change
    // flagged are found from the colours below.
    bool changed = false;
    for (int y = 0; y < screenHeight; ++y) {
      bool put = false;
      changed |= screen->changedRows[y];
      ahead.written[y] = screen->writtenRows[y];
      if (first || screen->writtenRows[y]) {
        const std::uint8_t* row = rowOf(screen->frame, y);
        std::uint8_t* copy = rowOf(shown.frame, y);
        // A row written again with the bytes it had shows nothing new.
        put = first || std::memcmp(row, copy, screenWidth) != 0;
        if (put) std::memcpy(copy, row, screenWidth);
      }
      shown.rows[y] = put;
    }
    if (first || std::memcmp(&screen->palette, &shown.palette, sizeof(Palette)) != 0) {
      before = shown.palette;
      shown.palette = screen->palette;
      paletteChanged = true;
    }
    screen->changedRows.fill(false);
    screen->writtenRows.fill(false);
    // After a cycle with nothing new the game's next change is shown at
    // once; armed under the lock, so that no change after it goes unnoticed.
    if (!changed) armWakeForChange();
  }
  shown.blank = false;
  if (paletteChanged && !first) markRowsShowingNewColors(before);
  output->showRows(shown.frame, shown.palette, shown.rows);
  output->pumpEvents();
}
