// readKey and clockSeconds are polled in the game's busy loops: each beside
// the cost it cannot go below, measured in the same run.
#include <benchmark/benchmark.h>
#include <time.h>

#include <mutex>

#include "screen/input.h"

namespace {

void lockPairBaseline(benchmark::State& state) {
  std::mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  }
}
BENCHMARK(lockPairBaseline);

void readKeyEmpty(benchmark::State& state) {
  resetKeyBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(readKey());
}
BENCHMARK(readKeyEmpty);

void rawClockBaseline(benchmark::State& state) {
  for (auto _ : state) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    benchmark::DoNotOptimize(ts);
  }
}
BENCHMARK(rawClockBaseline);

void clockSecondsCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(clockSeconds());
}
BENCHMARK(clockSecondsCall);

}  // namespace

BENCHMARK_MAIN();
