// The title screen in a terminal, for one second of real time: bytes written
// by the grid's writer (one cycle every 10 ms) beside a naive writer that
// writes every print straight through, and the CPU time of the writer.
#include <benchmark/benchmark.h>

#include "bench/clock_seconds.h"
#include "game/game.h"
#include "screen/terminal/terminal_text.h"
#include "screen/display.h"
#include "screen/input.h"
#include "screen/platform/headless/headless.h"
#include "screen/platform.h"

namespace {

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
  resetHeadless();
  headless.windowAvailable = false;
  headless.terminalPresent = true;
  resetKeyBuffer();
  // Without a mode set the text operations write straight to the console.
  if (grid) setScreenMode(13);
  double start = now();
  double nextCycle = start;
  headless.tick = 0;
  headless.pollHook = [&] {
    double at = now();
    headless.clock = at;
    ++run.frames;
    if (grid && at >= nextCycle) {
      double before = now(CLOCK_THREAD_CPUTIME_ID);
      runTerminalCycle();
      run.writerSeconds += now(CLOCK_THREAD_CPUTIME_ID) - before;
      nextCycle += 0.010;
    }
    run.bytes += static_cast<double>(headless.terminalOutput.size());
    headless.terminalOutput.clear();  // only counted
    if (at - start >= seconds) pushKey('x');
  };
  showTitleScreen();
  if (grid) setScreenMode(0);
  resetHeadless();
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
