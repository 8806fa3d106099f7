// The display thread of the real SDL2 window while the game prints a BEL
// every 100 ms and busy-polls readKey: its longest cycle and how long a key
// takes from the window to readKey, beside the same figures with no BEL at
// all in the same run (the *_vs_quiet ratios; goal: no cycle over 20 ms).
//
// With SDL_AUDIODRIVER unset it starts a private PulseAudio and runs, in this
// order: no BELs; the server stopped before the first BEL (the beeper then
// waits 30 s or more for it); the server running; the server stopped while a
// beep plays. With SDL_AUDIODRIVER set (dummy, or disk with
// SDL_DISKAUDIODELAY=5000 for a slow device) it runs no BELs, then BELs. The
// phases of the other way, and those of a server that cannot be started, are
// named as skipped at the end:
//
//   beepBench; SDL_AUDIODRIVER=dummy beepBench; SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=5000 beepBench
//
// Needs an X server in DISPLAY. The cycles are seen through the linker
// (--wrap): every end of the display thread's wait for the next cycle (a
// ppoll that timed out, on the thread that made the window) is timed.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "screen/display.h"
#include "screen/input.h"
#include "screen/layer.h"
#include "screen/platform/desktop/sdl_beep.h"
#include "screen/screen_state.h"
#include "screen/text.h"
#include "tests/display_cycles.h"
#include "tests/private_pulse.h"
#include "tests/x_window.h"

namespace {

struct Figures {
  double cycleMedian = 0, cycle99 = 0, cycleMax = 0;
  int cyclesOver20 = 0;
  double keyMedian = 0, keyMax = 0;
  int keys = 0;
  // Unanswered: BELs the beeper had not come to by the end.
  std::uint64_t sounded = 0, dropped = 0, unanswered = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[i];
}

Display* xDisplay = nullptr;
Window gameWindow = 0;
PrivatePulse pulse;
bool withServer = false;
Figures quiet;
std::string skippedPhases;

void sendKey(int type) { sendKeyEvent(xDisplay, gameWindow, type, XK_a); }

// The game's side for the given time: a BEL every belEvery seconds (never
// at 0) while it busy-polls readKey, and keys sent one at a time from
// another thread at varying points of the display period. Then it waits,
// without BELs, for the last key and for a display cycle after the end:
// a display thread held by the sound shows its whole stall.
Figures play(double seconds, double belEvery) {
  BeeperCounts before = beeperCounts();
  resetDisplayCycles();
  std::atomic<double> sentAt{0};
  std::atomic<bool> received{false}, stop{false};
  std::thread sender([&] {
    for (int i = 0; !stop.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(20000 + (i * 1370) % 10000));
      received.store(false);
      sentAt.store(steadySeconds());
      sendKey(KeyPress);
      while (!received.load() && !stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sendKey(KeyRelease);
    }
  });
  std::vector<double> delays;
  double start = steadySeconds(), end = start + seconds, nextBel = start + belEvery;
  double limit = end + 120;
  for (;;) {
    double t = steadySeconds();
    bool waiting = sentAt.load() > 0 && !received.load();
    bool cycledSinceEnd = lastDisplayCycleEnd() > end;
    if (t >= end && ((!waiting && cycledSinceEnd) || t >= limit)) break;
    if (t >= end) stop.store(true);
    if (belEvery > 0 && t < end && t >= nextBel) {
      printString("\a", false);
      nextBel += belEvery;
    }
    if (!readKey().empty()) {
      delays.push_back(steadySeconds() - sentAt.load());
      received.store(true);
    }
  }
  stop.store(true);
  sender.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  while (!readKey().empty()) {
  }

  std::vector<double> ends = displayCycleEnds();
  std::vector<double> cycles;
  for (std::size_t i = 1; i < ends.size(); ++i) cycles.push_back(ends[i] - ends[i - 1]);
  Figures f;
  f.cycleMedian = percentile(cycles, 0.5) * 1e3;
  f.cycle99 = percentile(cycles, 0.99) * 1e3;
  f.cycleMax = percentile(cycles, 1.0) * 1e3;
  f.cyclesOver20 = static_cast<int>(std::count_if(cycles.begin(), cycles.end(), [](double c) { return c > 0.020; }));
  f.keyMedian = percentile(delays, 0.5) * 1e3;
  f.keyMax = percentile(delays, 1.0) * 1e3;
  f.keys = static_cast<int>(delays.size());
  BeeperCounts after = beeperCounts();
  f.sounded = after.sounded - before.sounded;
  f.dropped = after.dropped - before.dropped;
  f.unanswered = (after.bels - before.bels) - f.sounded - f.dropped;
  return f;
}

void report(benchmark::State& state, const Figures& f) {
  state.counters["cycle_median_ms"] = f.cycleMedian;
  state.counters["cycle_p99_ms"] = f.cycle99;
  state.counters["cycle_max_ms"] = f.cycleMax;
  state.counters["cycles_over_20ms"] = f.cyclesOver20;
  state.counters["key_median_ms"] = f.keyMedian;
  state.counters["key_max_ms"] = f.keyMax;
  state.counters["keys"] = f.keys;
  state.counters["beeps"] = static_cast<double>(f.sounded);
  state.counters["dropped"] = static_cast<double>(f.dropped);
  state.counters["unanswered"] = static_cast<double>(f.unanswered);
  if (quiet.cycleMax > 0) state.counters["cycle_max_vs_quiet"] = f.cycleMax / quiet.cycleMax;
  if (quiet.keyMedian > 0) state.counters["key_median_vs_quiet"] = f.keyMedian / quiet.keyMedian;
}

constexpr double phaseSeconds = 5;
constexpr double belEvery = 0.1;

void noBels(benchmark::State& state) {
  if (!gameWindow) return state.SkipWithError("no window");
  for (auto _ : state) quiet = play(phaseSeconds, 0);
  report(state, quiet);
}
BENCHMARK(noBels)->Iterations(1)->Unit(benchmark::kMillisecond);

// With SDL_AUDIODRIVER set.
void bels(benchmark::State& state) {
  if (!gameWindow) return state.SkipWithError("no window");
  Figures f;
  for (auto _ : state) f = play(phaseSeconds, belEvery);
  report(state, f);
}

void belsServerStoppedBeforeFirstBel(benchmark::State& state) {
  if (!gameWindow) return state.SkipWithError("no window");
  Figures f;
  stallPrivatePulse(pulse);
  for (auto _ : state) f = play(phaseSeconds, belEvery);
  resumePrivatePulse(pulse);
  report(state, f);
  // Let the beeper's open finish before the next phase.
  for (int i = 0; i < 9000 && beeperCounts().insideSdl; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void belsServerRunning(benchmark::State& state) {
  if (!gameWindow) return state.SkipWithError("no window");
  Figures f;
  for (auto _ : state) f = play(phaseSeconds, belEvery);
  report(state, f);
}

void belsServerStoppedWhilePlaying(benchmark::State& state) {
  if (!gameWindow) return state.SkipWithError("no window");
  Figures f;
  printString("\a", false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stallPrivatePulse(pulse);
  for (auto _ : state) f = play(phaseSeconds, belEvery);
  resumePrivatePulse(pulse);
  report(state, f);
}

// Each way of sounding runs its own phases; the others are named as skipped
// (Google Benchmark 1.7 could show them only as errors).
void registerPhases(const std::string& noServer) {
  struct Phase {
    const char* name;
    void (*run)(benchmark::State&);
    bool forServer;
  };
  const Phase phases[] = {{"bels", bels, false},
                          {"belsServerStoppedBeforeFirstBel", belsServerStoppedBeforeFirstBel, true},
                          {"belsServerRunning", belsServerRunning, true},
                          {"belsServerStoppedWhilePlaying", belsServerStoppedWhilePlaying, true}};
  for (const Phase& phase : phases) {
    std::string skipped;
    if (phase.forServer && !withServer) skipped = "for a PulseAudio of its own, with SDL_AUDIODRIVER unset";
    if (phase.forServer && withServer && !noServer.empty()) skipped = noServer;
    if (!phase.forServer && withServer) skipped = "for SDL_AUDIODRIVER set, to dummy or disk";
    if (skipped.empty()) {
      benchmark::RegisterBenchmark(phase.name, phase.run)->Iterations(1)->Unit(benchmark::kMillisecond);
    } else {
      skippedPhases += std::string("beepBench: skipped ") + phase.name + ": " + skipped + "\n";
    }
  }
}

bool openWindow(char** argv) {
  startUpLayer(1, argv);
  setScreenMode(13);
  if (!graphicsScreen) return false;
  xDisplay = XOpenDisplay(nullptr);
  if (!xDisplay) return false;
  for (int i = 0; i < 200 && !gameWindow; ++i) {
    gameWindow = findWindow(xDisplay, DefaultRootWindow(xDisplay), programTitle());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The first cycles map and paint the window.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return gameWindow != 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scratch = std::filesystem::temp_directory_path().string() + "/pigment-beep-bench-XXXXXX";
  if (!mkdtemp(scratch.data())) return 1;
  // No sound server but the bench's own, and none of the user's settings.
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
  if (!getenv("SDL_DISKAUDIOFILE")) setenv("SDL_DISKAUDIOFILE", (scratch + "/disk.raw").c_str(), 1);
  const char* driver = getenv("SDL_AUDIODRIVER");
  withServer = !driver || !*driver;
  // No sound server to be had: the phases that need one are skipped.
  std::string noServer;
  if (withServer) {
    if (startPrivatePulse(pulse)) {
      usePrivatePulse(pulse);
    } else {
      noServer = "no PulseAudio of its own: " + pulse.failure;
    }
  }
  registerPhases(noServer);
  XInitThreads();
  // The benchmark's own options are not the program's.
  if (!openWindow(argv)) std::fprintf(stderr, "beepBench: no window (is DISPLAY set?)\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fputs(skippedPhases.c_str(), stderr);
  std::fflush(stdout);
  stopPrivatePulse(pulse);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  // Leaving without setScreenMode(0): that would clear the terminal holding
  // the results.
  _exit(0);
}
