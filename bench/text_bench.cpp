// Text printing against the cost of writing one cell by hand.
#include <benchmark/benchmark.h>

#include <cstring>

#include "screen/display.h"
#include "screen/text.h"
#include "screen/display_lock.h"
#include "screen/screen_state.h"

namespace {

struct OpenScreen {
  OpenScreen() { setScreenMode(13); }
  ~OpenScreen() { setScreenMode(0); }
};

// Baseline: one 8 x 8 cell written directly, inside a lock/unlock pair.
void rawCellWrite(benchmark::State& state) {
  OpenScreen open;
  std::uint8_t color = 0;
  for (auto _ : state) {
    DisplayGuard guard(displayLock);
    std::uint8_t* pixel = &graphicsScreen->frame[11 * 8 * screenWidth + 20 * 8];
    for (int y = 0; y < 8; ++y, pixel += screenWidth) std::memset(pixel, color, 8);
    ++color;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(rawCellWrite);

void oneCharacterPrint(benchmark::State& state) {
  OpenScreen open;
  locateCursor(12, 21);
  TextGrid& text = graphicsScreen->text;
  for (auto _ : state) {
    // Put back by hand, so only the print is measured.
    text.cursorColumn = 21;
    printString("A", false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(oneCharacterPrint);

// The title screen's printing per frame: 33 coloured letters with newline on
// row 12, the 22-character prompt and a 21-character bottom line.
void titleFrame(benchmark::State& state) {
  OpenScreen open;
  static constexpr char title[] = "ULTIMATE PAPER PIGMENT SEPARATION";
  static_assert(sizeof title - 1 == 33);
  int phase = 0;
  for (auto _ : state) {
    for (int i = 0; i < 33; ++i) {
      setTextColor(1 + (i + phase) % 14);
      locateCursor(12, 4 + i);
      printString(std::string_view(&title[i], 1), true);
    }
    printCentered(14, "PRESS ANY KEY TO START");
    setTextColor(15);
    printCentered(25, "ABCDEFGHIJKLMNOPQRSTU");
    ++phase;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(titleFrame);

}  // namespace

BENCHMARK_MAIN();
