// The row conversion on its own, on hot caches: 200 rows through the
// palette at the window's scale 1 and at full-screen scales, each beside
// what it cannot go below, measured in the same run: the raw anchor's loop
// at scale 1, and filling the same pixels with one value when scaled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "screen/picture.h"
#include "screen/platform/desktop/row_conversion.h"

namespace {

struct Rows {
  std::array<std::uint8_t, screenWidth * screenHeight> frame{};
  std::array<std::uint32_t, 256> colors{};
  std::vector<std::uint32_t> target;

  explicit Rows(int scale) : target(static_cast<std::size_t>(screenWidth * scale * screenHeight)) {
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 % 251);
    for (std::uint32_t i = 0; i < 256; ++i) colors[i] = i * 0x010203u | 0xFF000000u;
  }
};

void count(benchmark::State& state, int scale) {
  state.SetItemsProcessed(state.iterations() * screenWidth * screenHeight * scale);
}

// The loop of bench/x11_anchor.cpp, on a table of its own.
void anchorLoopScale1(benchmark::State& state) {
  Rows rows(1);
  for (auto _ : state) {
    for (int y = 0; y < screenHeight; ++y) {
      const std::uint8_t* source = &rows.frame[static_cast<std::size_t>(y) * screenWidth];
      std::uint32_t* target = &rows.target[static_cast<std::size_t>(y) * screenWidth];
      for (int x = 0; x < screenWidth; ++x) target[x] = rows.colors[source[x]];
    }
    benchmark::ClobberMemory();
  }
  count(state, 1);
}
BENCHMARK(anchorLoopScale1);

void convertRows(benchmark::State& state) {
  int scale = static_cast<int>(state.range(0));
  Rows rows(scale);
  for (auto _ : state) {
    for (int y = 0; y < screenHeight; ++y) {
      convertRow(&rows.frame[static_cast<std::size_t>(y) * screenWidth], rows.colors.data(),
                 &rows.target[static_cast<std::size_t>(y) * screenWidth * scale], scale);
    }
    benchmark::ClobberMemory();
  }
  count(state, scale);
}
BENCHMARK(convertRows)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(10);

void fillScaled(benchmark::State& state) {
  int scale = static_cast<int>(state.range(0));
  Rows rows(scale);
  for (auto _ : state) {
    std::fill(rows.target.begin(), rows.target.end(), rows.colors[7]);
    benchmark::ClobberMemory();
  }
  count(state, scale);
}
BENCHMARK(fillScaled)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
