#pragma once
// The graphics screen: mode, frame buffer, palette, changed rows, the display
// lock and thread, and the console the program returns to.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

constexpr int screenWidth = 320;
constexpr int screenHeight = 200;

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;
using FrameBuffer = std::array<std::uint8_t, screenWidth * screenHeight>;
using RowFlags = std::array<bool, screenHeight>;

// The text grid: 40 x 25 cells of 8 x 8 pixels.
constexpr int textColumns = 40;
constexpr int textRows = 25;

// Text state beside the screen; rows and columns count from 1.
struct TextState {
  int cursorRow = 1;
  int cursorColumn = 1;
  std::uint8_t foregroundColor = 15;
  std::uint8_t backgroundColor = 0;
  bool scrollPending = false;
  int windowTop = 1;
  int windowBottom = 25;
};

struct ScreenState {
  int mode = 13;
  int width = screenWidth;
  int height = screenHeight;
  int depth = 8;
  int pages = 1;
  FrameBuffer frame{};
  Palette palette{};
  RowFlags changedRows{};
  TextState text;
  float defaultAspect = 0;
  std::string windowTitle;
  // The display side's copy of what it shows next: taken under the lock,
  // shown after releasing it, so a slow present never holds up the game.
  struct {
    FrameBuffer frame{};
    Palette palette{};
    RowFlags rows{};
  } shown;
};

// The open graphics screen, or null while text goes to the console.
extern ScreenState* graphicsScreen;

// Re-entrant on every thread (there is one such lock: the nesting depth is
// per thread). The display thread takes it once per cycle through
// lockForDisplay, and a game thread that keeps re-taking it in a busy loop
// steps aside while the display thread waits, so a refresh is never starved.
class DisplayLock {
 public:
  void lock();
  void unlock();
  void lockForDisplay();

 private:
  std::mutex mutex_;
  std::atomic<bool> displayWaiting_{false};
  static thread_local int depth_;
};

// Held by every operation that writes pixels, the palette, the row flags or
// the key buffer, and by each display cycle.
extern DisplayLock displayLock;
using DisplayGuard = std::lock_guard<DisplayLock>;

// The display side's hold on the lock for one cycle: lockForDisplay where the
// cycle runs on a thread of its own, a plain lock where it runs inline.
class DisplayCycleGuard {
 public:
  DisplayCycleGuard();
  ~DisplayCycleGuard();
  DisplayCycleGuard(const DisplayCycleGuard&) = delete;
  DisplayCycleGuard& operator=(const DisplayCycleGuard&) = delete;
};

// Runs cycle every 10 ms, paced by deadlines, until stop is set.
void runEvery10Ms(const std::atomic<bool>& stop, void (*cycle)());

// Marks pixel rows first..last (inclusive, clipped to the screen) changed.
// Call with the display lock held and a screen open.
void markRowsChanged(int firstRow, int lastRow);

// Records the program path for the window title, sets extended precision with
// rounding to nearest. Once, before any game code.
void startUpLayer(int argc, char** argv);

// 13 opens the 320 x 200 graphics screen, 0 returns to the console.
void setScreenMode(int mode, std::optional<int> workPage = {},
                   std::optional<int> visiblePage = {});

// value is a PaletteValue 0xBBGGRR of 6-bit components, unless green and
// blue are given separately.
void setPaletteEntry(int index, int value, std::optional<int> green = {},
                     std::optional<int> blue = {});

// The console operations of the quit path.
void setConsoleSize(int columns, int rows);
void setConsoleTextColor(int foreground, std::optional<int> background = {});

// Closes a window still open (console untouched) and ends the process.
[[noreturn]] void endProgram(int status);

// One refresh: copies the changed rows under the lock and clears their flags,
// then shows them and handles the window's events.
void runDisplayCycle();

// The window title for a program path: no directory, no last extension.
std::string windowTitleFromPath(std::string_view path);
