// The display thread of the real SDL2 window while the game busy-polls: its
// processor time per refresh, split by phase, beside a raw X11 loop doing
// the same work in the same run (cpu_vs_anchor); how long it holds the
// display lock; how many rows it puts; how regularly it refreshes; how long
// a key takes from the window to readKey. Needs an X server in DISPLAY; run
// pinned to two cores (taskset -c 0,1) to see the game's busy loop compete
// with it. bench/display_runs.py runs it several times and checks the goals.
//
// The display thread is watched through the plain C calls it makes, wrapped
// at link time: its wait for the next cycle (a ppoll that times out) ends one
// cycle and begins the next (one that ends early, for input, is a pause in it),
// the display lock is a pthread mutex (taken with lock or trylock), SDL_GetWindowSurface opens the
// conversion and SDL_UpdateWindowSurfaceRects is the put. On Wayland (run
// it with SDL_VIDEODRIVER=wayland beside an X server for the anchor, as
// bench/display_runs.py --wayland does) the conversion into our own buffers
// opens with taking the compositor's releases (wl_display_dispatch_queue_pending)
// and the put is the flush of the commit (wl_display_flush; the flush before
// a wait is no put). The anchor marks
// the same phases in its own code, at the window's scale.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/clock_seconds.h"
#include "bench/cycle_phases.h"
#include "bench/x11_anchor.h"
#include "game/game.h"
#include "screen/display.h"
#include "screen/display_lock.h"
#include "screen/input.h"
#include "screen/layer.h"
#include "screen/options.h"
#include "screen/platform.h"
#include "screen/screen_state.h"
#include "screen/text.h"
#include "tests/x_window.h"

struct wl_display;
struct wl_event_queue;

extern "C" {
int __real_ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask);
int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
int __real_pthread_mutex_trylock(pthread_mutex_t* mutex);
int __real_pthread_mutex_unlock(pthread_mutex_t* mutex);
SDL_Surface* __real_SDL_GetWindowSurface(SDL_Window* window);
int __real_SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count);
int __real_SDL_PollEvent(SDL_Event* event);
int __real_poll(pollfd* fds, nfds_t count, int timeout);
SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags);
int __real_wl_display_dispatch_queue_pending(wl_display* display, wl_event_queue* queue);
int __real_wl_display_flush(wl_display* display);
}

namespace {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[i];
}

// When SDL made the window and when the first rows went into it, and how
// many display cycles ended in between without a picture.
std::atomic<double> windowMadeAt{0};
std::atomic<double> firstPutAt{0};
std::atomic<int> sleepsBeforeFirstPut{0};
thread_local bool madeTheWindow = false;
std::atomic<SDL_Window*> layerWindow{nullptr};

// Screen pixels per picture pixel in the layer's window: the desktop's scale.
std::atomic<int> windowScale{1};
// On Wayland the rows a commit damages are inline protocol marshalling the
// linker cannot see: a commit counts the rows the running loop rewrites
// every cycle (all of them owed at each commit).
std::atomic<int> rowsEachCommit{0};

struct Figures {
  int cycles = 0;
  double phases[phaseCount] = {};
  double cpuPerCycle = 0;
  double lockMedian = 0, lock99 = 0, lockMax = 0;
  double intervalMedian = 0, interval99 = 0, intervalMax = 0;
  double rowsPerSecond = 0, putsPerSecond = 0, conversionsPerSecond = 0;
};

using Rounds = std::vector<std::vector<CycleSample>>;

// The cycles that put exactly rowsPut rows (all cycles when rowsPut is
// negative); the first two of each round are left out, as the loop settles.
Figures summarise(const Rounds& rounds, int rowsPut) {
  Figures f;
  std::vector<double> intervals, cpu, locks, phases[phaseCount];
  int rows = 0, puts = 0, conversions = 0;
  double span = 0;
  for (const auto& samples : rounds) {
    if (samples.size() < 3) continue;
    span += samples.back().wakeSeconds - samples[1].wakeSeconds;
    for (std::size_t i = 2; i < samples.size(); ++i) {
      const CycleSample& s = samples[i];
      intervals.push_back(s.wakeSeconds - samples[i - 1].wakeSeconds);
      rows += s.rowsPut;
      puts += s.puts;
      conversions += s.converted;
      if (rowsPut >= 0 && s.rowsPut != rowsPut) continue;
      ++f.cycles;
      cpu.push_back(s.cpuTotal());
      if (s.lockSeconds > 0) locks.push_back(s.lockSeconds);
      for (int p = 0; p < phaseCount; ++p) phases[p].push_back(s.cpuSeconds[p]);
    }
  }
  for (int p = 0; p < phaseCount; ++p) f.phases[p] = percentile(phases[p], 0.5) * 1e6;
  f.cpuPerCycle = percentile(cpu, 0.5) * 1e6;
  f.lockMedian = percentile(locks, 0.5) * 1e6;
  f.lock99 = percentile(locks, 0.99) * 1e6;
  f.lockMax = percentile(locks, 1.0) * 1e6;
  f.intervalMedian = percentile(intervals, 0.5) * 1e3;
  f.interval99 = percentile(intervals, 0.99) * 1e3;
  f.intervalMax = percentile(intervals, 1.0) * 1e3;
  if (span > 0) {
    f.rowsPerSecond = rows / span;
    f.putsPerSecond = puts / span;
    f.conversionsPerSecond = conversions / span;
  }
  return f;
}

void report(benchmark::State& state, const Figures& f, const std::string& prefix = "") {
  const char* names[phaseCount] = {"snapshot_us", "convert_us", "put_us", "pump_us", "sleep_us"};
  auto counter = [&](const std::string& name, double value) { state.counters[prefix + name] = value; };
  for (int p = 0; p < phaseCount; ++p) counter(names[p], f.phases[p]);
  counter("cycles", f.cycles);
  counter("cpu_per_cycle_us", f.cpuPerCycle);
  counter("interval_median_ms", f.intervalMedian);
  counter("interval_p99_ms", f.interval99);
  counter("interval_max_ms", f.intervalMax);
  counter("rows_put_per_s", f.rowsPerSecond);
  counter("puts_per_s", f.putsPerSecond);
  counter("conversions_per_s", f.conversionsPerSecond);
  if (f.lockMax > 0) {
    counter("lock_median_us", f.lockMedian);
    counter("lock_p99_us", f.lock99);
    counter("lock_max_us", f.lockMax);
  }
}

std::vector<CycleSample> record(double seconds, void (*busyLoop)(double until)) {
  startRecording();
  busyLoop(now(CLOCK_MONOTONIC) + seconds);
  return stopRecording();
}

bool windowOpen = false;
bool openOnce() {
  if (!windowOpen) {
    setUpDisplay();
    windowOpen = graphicsScreen != nullptr;
    // Wait for the first cycles: the window is mapped and painted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int width = 0, height = 0;
    if (SDL_Window* window = layerWindow.load()) SDL_GetWindowSizeInPixels(window, &width, &height);
    windowScale = std::max(1, std::min(width / screenWidth, height / screenHeight));
  }
  return windowOpen;
}

bool onWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::string(driver) == "wayland";
}

// True once the display thread has taken the rows flagged since the last call.
bool rowTaken(int y) {
  DisplayGuard guard(displayLock);
  return !graphicsScreen->changedRows[static_cast<std::size_t>(y)];
}

// Text rows 12, 14 and 25 (the title's lines, the run's clock line) written
// again in another background as soon as the last ones were taken: every
// cycle has 24 rows to put.
void textRowsLoop(double until) {
  int shade = 0;
  const std::string line(39, 'M');
  while (now(CLOCK_MONOTONIC) < until) {
    if (rowTaken(88)) {
      shade = shade % 14 + 1;
      setTextColor(15, shade);
      for (int row : {12, 14, 25}) {
        locateCursor(row, 1);
        printString(line, false);
      }
    }
    benchmark::DoNotOptimize(readKey());
  }
}

// Every pixel of every row in one of the colours 0-14, and colour 7 changed
// as soon as the last change was shown: every cycle has 200 rows to put.
void paletteLoop(double until) {
  {
    DisplayGuard guard(displayLock);
    for (std::size_t i = 0; i < graphicsScreen->frame.size(); ++i) graphicsScreen->frame[i] = static_cast<std::uint8_t>(i % 15);
    markRowsChanged(0, screenHeight - 1);
  }
  int value = 0;
  while (now(CLOCK_MONOTONIC) < until) {
    if (rowTaken(0)) {
      value = value == 0x2A2A2A ? 0x151515 : 0x2A2A2A;
      setPaletteEntry(7, value);
    }
    benchmark::DoNotOptimize(readKey());
  }
}

// The run's clock line printed again and again with the same text, as
// waitAfterArc does between two seconds: flagged, yet nothing to show.
void sameBytesLoop(double until) {
  setTextColor(15, 0);
  while (now(CLOCK_MONOTONIC) < until) {
    locateCursor(25, 1);
    printString("TIME 0:00", false);
    benchmark::DoNotOptimize(readKey());
  }
}

void pollLoop(double until) {
  while (now(CLOCK_MONOTONIC) < until) benchmark::DoNotOptimize(readKey());
}

// The title screen, ended by a key from another thread when the time is up.
double titleGameCpu = 0;
void titleLoop(double until) {
  std::thread stopper([until] {
    while (now(CLOCK_MONOTONIC) < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pushKey(' ');
  });
  double start = now(CLOCK_THREAD_CPUTIME_ID), wallStart = now(CLOCK_MONOTONIC);
  showTitleScreen();
  titleGameCpu = (now(CLOCK_THREAD_CPUTIME_ID) - start) / (now(CLOCK_MONOTONIC) - wallStart);
  stopper.join();
}

// The anchor runs on a thread of its own while this one polls the keys, as
// the game's thread does beside the display thread.
std::vector<CycleSample> anchorRound(int rows, double seconds) {
  std::vector<CycleSample> samples;
  std::atomic<bool> done{false};
  std::thread loop([&] {
    samples = runX11Anchor(rows, seconds, windowScale.load());
    done = true;
  });
  while (!done) benchmark::DoNotOptimize(readKey());
  loop.join();
  return samples;
}

// The anchor and the layer take turns, a second each, three times over, so
// that a change in the machine's load during the run falls on both. Cycles
// that put the given number of rows are compared.
void againstAnchor(benchmark::State& state, int rows, void (*busyLoop)(double until)) {
  if (!openOnce()) return state.SkipWithError("no window");
  Rounds anchor, layer;
  rowsEachCommit = static_cast<int>(anchorRows(rows).size());
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      anchor.push_back(anchorRound(rows, 1.0));
      layer.push_back(record(1.0, busyLoop));
    }
  }
  int rowCount = static_cast<int>(anchorRows(rows).size());
  Figures a = summarise(anchor, rowCount);
  Figures f = summarise(layer, rowCount);
  if (a.cycles == 0) return state.SkipWithError("the anchor put nothing: no X display with MIT-SHM");
  if (f.cycles == 0) return state.SkipWithError("no cycle put the rows asked for");
  report(state, a, "anchor_");
  report(state, f);
  state.counters["cpu_vs_anchor"] = f.cpuPerCycle / a.cpuPerCycle;
  rowsEachCommit = 0;
  state.counters["scale"] = windowScale.load();
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + " x" + std::to_string(windowScale.load()));
}

void rows24(benchmark::State& state) { againstAnchor(state, 24, textRowsLoop); }
BENCHMARK(rows24)->Iterations(1)->Unit(benchmark::kMillisecond);

void rows200(benchmark::State& state) { againstAnchor(state, 200, paletteLoop); }
BENCHMARK(rows200)->Iterations(1)->Unit(benchmark::kMillisecond);

// The real title screen: every cycle counted, whatever it put.
void titleScreen(benchmark::State& state, bool powerSave) {
  if (!openOnce()) return state.SkipWithError("no window");
  layerOptions.powerSave = powerSave;
  Figures f;
  for (auto _ : state) f = summarise({record(3.0, titleLoop)}, -1);
  layerOptions.powerSave = false;
  report(state, f);
  state.counters["game_thread_cpu_share"] = titleGameCpu;
}
void sdlTitleScreen(benchmark::State& state) { titleScreen(state, false); }
BENCHMARK(sdlTitleScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
void sdlTitleScreenPowerSave(benchmark::State& state) { titleScreen(state, true); }
BENCHMARK(sdlTitleScreenPowerSave)->Iterations(1)->Unit(benchmark::kMillisecond);

void sdlSameBytes(benchmark::State& state) {
  if (!openOnce()) return state.SkipWithError("no window");
  Figures f;
  for (auto _ : state) f = summarise({record(2.0, sameBytesLoop)}, -1);
  report(state, f);
}
BENCHMARK(sdlSameBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

void sdlNothingChanged(benchmark::State& state) {
  if (!openOnce()) return state.SkipWithError("no window");
  Figures f;
  for (auto _ : state) f = summarise({record(2.0, pollLoop)}, -1);
  report(state, f);
}
BENCHMARK(sdlNothingChanged)->Iterations(1)->Unit(benchmark::kMillisecond);

void sdlFirstPicture(benchmark::State& state) {
  if (!openOnce()) return state.SkipWithError("no window");
  for (auto _ : state) benchmark::DoNotOptimize(firstPutAt.load());
  state.counters["first_put_after_window_ms"] = (firstPutAt.load() - windowMadeAt.load()) * 1e3;
  state.counters["cycles_before_first_put"] = sleepsBeforeFirstPut.load();
}
BENCHMARK(sdlFirstPicture)->Iterations(1)->Unit(benchmark::kMillisecond);

// A key press sent to the window while this thread busy-polls readKey, as
// the menu does; the delay runs from the send to readKey returning it.
void keyDelay(benchmark::State& state, bool powerSave) {
  if (!openOnce()) return state.SkipWithError("no window");
  if (onWayland()) return state.SkipWithError("the keys are sent as X events: X11 only");
  Display* display = XOpenDisplay(nullptr);
  Window window = display ? findWindow(display, DefaultRootWindow(display), programTitle()) : 0;
  if (!window) {
    if (display) XCloseDisplay(display);
    return state.SkipWithError("window not found");
  }
  layerOptions.powerSave = powerSave;
  std::vector<double> delays;
  std::atomic<double> sentAt{0};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      std::atomic<bool> received{false};
      std::thread sender([&] {
        // Spread the sends over the display thread's period.
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + (i * 1370) % 10000));
        sentAt = now(CLOCK_MONOTONIC);
        sendKeyEvent(display, window, KeyPress, XK_a);
        while (!received) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sendKeyEvent(display, window, KeyRelease, XK_a);
      });
      while (readKey().empty()) {
      }
      delays.push_back(now(CLOCK_MONOTONIC) - sentAt);
      received = true;
      sender.join();
    }
  }
  layerOptions.powerSave = false;
  XCloseDisplay(display);
  state.counters["key_delay_median_ms"] = percentile(delays, 0.5) * 1e3;
  state.counters["key_delay_p99_ms"] = percentile(delays, 0.99) * 1e3;
  state.counters["key_delay_max_ms"] = percentile(delays, 1.0) * 1e3;
}
void sdlKeyDelay(benchmark::State& state) { keyDelay(state, false); }
BENCHMARK(sdlKeyDelay)->Iterations(1)->Unit(benchmark::kMillisecond);
void sdlKeyDelayPowerSave(benchmark::State& state) { keyDelay(state, true); }
BENCHMARK(sdlKeyDelayPowerSave)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

extern "C" {

int __wrap_ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  markPhase(Phase::sleep);
  int result = __real_ppoll(fds, count, timeout, mask);
  if (result != 0) return result;
  if (madeTheWindow && firstPutAt.load(std::memory_order_relaxed) == 0) ++sleepsBeforeFirstPut;
  markWake();
  return result;
}

int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex) {
  int result = __real_pthread_mutex_lock(mutex);
  markLocked();
  return result;
}

int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex) {
  int result = __real_pthread_mutex_trylock(mutex);
  if (result == 0) markLocked();
  return result;
}

int __wrap_pthread_mutex_unlock(pthread_mutex_t* mutex) {
  markUnlocked();
  return __real_pthread_mutex_unlock(mutex);
}

SDL_Surface* __wrap_SDL_GetWindowSurface(SDL_Window* window) {
  becomeDisplayLoop();
  markPhase(Phase::convert);
  markConverted();
  return __real_SDL_GetWindowSurface(window);
}

int __wrap_SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  markPhase(Phase::put);
  int result = __real_SDL_UpdateWindowSurfaceRects(window, rects, count);
  int rows = 0;
  for (int i = 0; i < count; ++i) rows += rects[i].h;
  markPutDone(rows / windowScale.load(std::memory_order_relaxed));
  if (firstPutAt.load(std::memory_order_relaxed) == 0) firstPutAt.store(now(CLOCK_MONOTONIC));
  return result;
}

SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags) {
  SDL_Window* window = __real_SDL_CreateWindow(title, x, y, width, height, flags);
  layerWindow = window;
  // The display thread counts its cycles from here.
  becomeDisplayLoop();
  madeTheWindow = true;
  windowMadeAt.store(now(CLOCK_MONOTONIC));
  return window;
}

int __wrap_wl_display_dispatch_queue_pending(wl_display* display, wl_event_queue* queue) {
  markPhase(Phase::convert);
  markConverted();
  return __real_wl_display_dispatch_queue_pending(display, queue);
}

int __wrap_wl_display_flush(wl_display* display) {
  if (!isDisplayLoop() || currentPhase() != Phase::convert) return __real_wl_display_flush(display);
  markPhase(Phase::put);
  int result = __real_wl_display_flush(display);
  markPutDone(rowsEachCommit.load(std::memory_order_relaxed));
  if (firstPutAt.load(std::memory_order_relaxed) == 0) firstPutAt.store(now(CLOCK_MONOTONIC));
  return result;
}

// The layer's look at the X connection before it pumps.
int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  markPhase(Phase::pump);
  return __real_poll(fds, count, timeout);
}

int __wrap_SDL_PollEvent(SDL_Event* event) {
  becomeDisplayLoop();
  markPhase(Phase::pump);
  return __real_SDL_PollEvent(event);
}

}  // extern "C"

int main(int argc, char** argv) {
  // The benchmark's own options are not the program's.
  startUpLayer(1, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Leaving without setScreenMode(0): that would clear the terminal holding
  // the results.
  std::fflush(stdout);
  _exit(0);
}
