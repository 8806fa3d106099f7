// The paper and the widest arc against writing a whole screen by hand.
#include <benchmark/benchmark.h>

#include <cstring>

#include "screen/display.h"
#include "screen/draw.h"
#include "screen/screen_state.h"

namespace {

struct OpenScreen {
  OpenScreen() { setScreenMode(13); }
  ~OpenScreen() { setScreenMode(0); }
};

// Baseline: all 64,000 bytes of the frame set at once.
void wholeScreenMemset(benchmark::State& state) {
  OpenScreen open;
  std::uint8_t color = 0;
  for (auto _ : state) {
    std::memset(graphicsScreen->frame.data(), color++, graphicsScreen->frame.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(wholeScreenMemset);

// Outline and fill as the run makes them. The colour alternates so that each
// paper fills the previous one's inside without clearing the screen.
void paper(benchmark::State& state) {
  OpenScreen open;
  int color = 15;
  for (auto _ : state) {
    drawEllipseArc(160.0f, 100.0f, 120.0f, color, 0.0f, 0.0f, fullCircleEnd);
    floodFill(160.0f, 100.0f, color);
    color = color == 15 ? 14 : 15;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(paper);

// The largest arc of a run over a whole turn.
void arcOfRadius153(benchmark::State& state) {
  OpenScreen open;
  for (auto _ : state) {
    drawEllipseArc(160.0f, 100.0f, 153.0f, 14, 0.0f, 0.0f, 6.2831850f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(arcOfRadius153);

}  // namespace

BENCHMARK_MAIN();
