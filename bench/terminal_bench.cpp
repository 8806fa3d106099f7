// The title screen in a terminal, for one second of real time: bytes written
// by the grid's writer (one cycle every 10 ms) beside a naive writer that
// writes every print straight through, and the CPU time of the writer.
#include <benchmark/benchmark.h>
#include <time.h>

#include "game/game.h"
#include "screen/console_text.h"
#include "screen/display.h"
#include "screen/input.h"
#include "screen/platform/headless.h"

namespace {

double monotonicSeconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct TitleRun {
  double bytes = 0;
  double frames = 0;
  double writerSeconds = 0;
};

// Runs the game's title screen for seconds of real time on the headless
// platform, its clock following the real one; with the grid, a console cycle
// runs every 10 ms as the terminal thread would.
TitleRun runTitle(bool grid, double seconds) {
  TitleRun run;
  headlessSetWindowAvailable(false);
  headlessSetTerminal(true);
  resetKeyBuffer();
  // Without a mode set the text operations write straight to the console.
  if (grid) setScreenMode(13);
  double start = monotonicSeconds(CLOCK_MONOTONIC);
  double nextCycle = start;
  headlessSetTick(0);
  headlessSetPollHook([&] {
    double now = monotonicSeconds(CLOCK_MONOTONIC);
    headlessSetClock(now);
    ++run.frames;
    if (grid && now >= nextCycle) {
      double before = monotonicSeconds(CLOCK_THREAD_CPUTIME_ID);
      runConsoleCycle();
      run.writerSeconds += monotonicSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
      nextCycle += 0.010;
    }
    run.bytes += static_cast<double>(headlessTerminalOutput().size());
    headlessSetTerminal(true);  // empties the output, which is only counted
    if (now - start >= seconds) pushKey('x');
  });
  showTitleScreen();
  headlessSetPollHook(nullptr);
  if (grid) setScreenMode(0);
  headlessSetTerminal(false);
  headlessSetWindowAvailable(true);
  return run;
}

void report(benchmark::State& state, const TitleRun& run, double seconds) {
  state.counters["bytesPerSecond"] = run.bytes / seconds;
  state.counters["framesPerSecond"] = run.frames / seconds;
  state.counters["bytesPerFrame"] = run.bytes / run.frames;
  state.counters["writerCpuShare"] = run.writerSeconds / seconds;
}

constexpr double runSeconds = 1.0;

// Baseline: every print, cursor move and colour written through as it comes.
void titleNaiveWriter(benchmark::State& state) {
  TitleRun run;
  for (auto _ : state) run = runTitle(false, runSeconds);
  report(state, run, runSeconds);
}
BENCHMARK(titleNaiveWriter)->Iterations(1)->Unit(benchmark::kMillisecond);

void titleGridWriter(benchmark::State& state) {
  TitleRun run;
  for (auto _ : state) run = runTitle(true, runSeconds);
  report(state, run, runSeconds);
}
BENCHMARK(titleGridWriter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
