// The display thread of the real SDL2 window while the game busy-polls: how
// regularly it refreshes, how long a key takes from the window to readKey,
// and its processor time per cycle beside a raw X11 loop doing the same work
// in the same run. Needs an X server in DISPLAY; run pinned to two cores
// (taskset -c 0,1) to see the game's busy loop compete with it.
//
// The display cycle is observed through the linker (--wrap): every call of
// platformShowRows is timed on the display thread, and every put of rows
// (SDL_UpdateWindowSurfaceRects) counted.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/x11_anchor.h"
#include "game/game.h"
#include "screen/display.h"
#include "screen/input.h"
#include "screen/platform.h"
#include "screen/layer.h"
#include "screen/screen_state.h"

extern "C" int __real_SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count);
// platformShowRows by its mangled name, which is what the linker wraps.
extern "C" void __real__Z16platformShowRowsRKSt5arrayIhLm64000EERKS_I3RgbLm256EERKS_IbLm200EE(const FrameBuffer& frame, const Palette& palette, const RowFlags& changedRows);

namespace {

double now(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Written by the display thread only while recording is on.
std::array<CycleSample, 4096> cycles;
std::atomic<int> cycleCount{0};
std::atomic<bool> recording{false};
std::atomic<int> presents{0};

std::vector<CycleSample> record(double seconds, void (*busyLoop)(double until)) {
  cycleCount.store(0);
  recording.store(true, std::memory_order_release);
  busyLoop(now(CLOCK_MONOTONIC) + seconds);
  recording.store(false, std::memory_order_release);
  // Let a cycle under way finish its sample.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int count = std::min(cycleCount.load(std::memory_order_acquire), static_cast<int>(cycles.size()));
  return {cycles.begin(), cycles.begin() + count};
}

struct Figures {
  double intervalMedian = 0, interval99 = 0, intervalMax = 0;
  double cpuPerCycle = 0;
  double presentedShare = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[i];
}

// Cycles with the given number of changed rows; the first is left out, as
// the loop settles.
Figures summarise(const std::vector<CycleSample>& samples, int rows) {
  std::vector<double> intervals, cpu;
  int presented = 0, counted = 0;
  for (std::size_t i = 2; i < samples.size(); ++i) {
    intervals.push_back(samples[i].wallSeconds - samples[i - 1].wallSeconds);
    if (samples[i - 1].changedRows != rows) continue;
    cpu.push_back(samples[i].cpuSeconds - samples[i - 1].cpuSeconds);
    presented += samples[i - 1].presented;
    ++counted;
  }
  Figures f;
  f.intervalMedian = percentile(intervals, 0.5) * 1e3;
  f.interval99 = percentile(intervals, 0.99) * 1e3;
  f.intervalMax = percentile(intervals, 1.0) * 1e3;
  f.cpuPerCycle = percentile(cpu, 0.5) * 1e6;
  f.presentedShare = counted ? static_cast<double>(presented) / counted : 0;
  return f;
}

void report(benchmark::State& state, const Figures& f) {
  state.counters["interval_median_ms"] = f.intervalMedian;
  state.counters["interval_p99_ms"] = f.interval99;
  state.counters["interval_max_ms"] = f.intervalMax;
  state.counters["cpu_per_cycle_us"] = f.cpuPerCycle;
  state.counters["presented_share"] = f.presentedShare;
}

bool windowOpen = false;
bool openOnce() {
  if (!windowOpen) {
    setUpDisplay();
    windowOpen = graphicsScreen != nullptr;
    // Wait for the first cycles: the window is mapped and painted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return windowOpen;
}

// The title screen, ended by a key from another thread when the time is up.
void titleLoop(double until) {
  std::thread stopper([until] {
    while (now(CLOCK_MONOTONIC) < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pushKey(' ');
  });
  showTitleScreen();
  stopper.join();
}

void paletteLoop(double until) {
  while (now(CLOCK_MONOTONIC) < until) {
    setPaletteEntry(15, 0x383838);
    benchmark::DoNotOptimize(readKey());
  }
}

void pollLoop(double until) {
  while (now(CLOCK_MONOTONIC) < until) benchmark::DoNotOptimize(readKey());
}

Figures anchor24, anchor200;

// The anchor runs on a thread of its own while this one spins, as the
// game's thread would beside the display thread.
Figures anchorFigures(int rows) {
  std::vector<CycleSample> samples;
  std::atomic<bool> done{false};
  std::thread loop([&] {
    samples = runX11Anchor(rows, 3.0);
    done = true;
  });
  while (!done) benchmark::DoNotOptimize(now(CLOCK_MONOTONIC));
  loop.join();
  return summarise(samples, static_cast<int>(anchorRows(rows).size()));
}

void x11AnchorRows24(benchmark::State& state) {
  for (auto _ : state) anchor24 = anchorFigures(24);
  if (anchor24.cpuPerCycle == 0) state.SkipWithError("no X display");
  report(state, anchor24);
}
BENCHMARK(x11AnchorRows24)->Iterations(1)->Unit(benchmark::kMillisecond);

void x11AnchorRows200(benchmark::State& state) {
  for (auto _ : state) anchor200 = anchorFigures(200);
  if (anchor200.cpuPerCycle == 0) state.SkipWithError("no X display");
  report(state, anchor200);
}
BENCHMARK(x11AnchorRows200)->Iterations(1)->Unit(benchmark::kMillisecond);

void sdlTitleScreenRows24(benchmark::State& state) {
  if (!openOnce()) return state.SkipWithError("no window");
  Figures f;
  for (auto _ : state) f = summarise(record(3.0, titleLoop), 24);
  report(state, f);
  state.counters["cpu_vs_anchor"] = anchor24.cpuPerCycle > 0 ? f.cpuPerCycle / anchor24.cpuPerCycle : 0;
}
BENCHMARK(sdlTitleScreenRows24)->Iterations(1)->Unit(benchmark::kMillisecond);

void sdlPaletteChangeRows200(benchmark::State& state) {
  if (!openOnce()) return state.SkipWithError("no window");
  Figures f;
  for (auto _ : state) f = summarise(record(3.0, paletteLoop), 200);
  report(state, f);
  state.counters["cpu_vs_anchor"] = anchor200.cpuPerCycle > 0 ? f.cpuPerCycle / anchor200.cpuPerCycle : 0;
}
BENCHMARK(sdlPaletteChangeRows200)->Iterations(1)->Unit(benchmark::kMillisecond);

void sdlNothingChanged(benchmark::State& state) {
  if (!openOnce()) return state.SkipWithError("no window");
  Figures f;
  int before = presents.load();
  for (auto _ : state) f = summarise(record(2.0, pollLoop), 0);
  report(state, f);
  state.counters["presents"] = presents.load() - before;
}
BENCHMARK(sdlNothingChanged)->Iterations(1)->Unit(benchmark::kMillisecond);

// The window the layer opened, found by its title on a connection of our own.
Window findWindow(Display* display, Window parent, const std::string& title) {
  Window root, up, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name && title == name) found = children[i];
    if (name) XFree(name);
    if (!found) found = findWindow(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// A key press sent to the window while this thread busy-polls readKey, as
// the menu does; the delay runs from the send to readKey returning it.
void sdlKeyDelay(benchmark::State& state) {
  if (!openOnce()) return state.SkipWithError("no window");
  Display* display = XOpenDisplay(nullptr);
  Window window = display ? findWindow(display, DefaultRootWindow(display), programTitle()) : 0;
  if (!window) {
    if (display) XCloseDisplay(display);
    return state.SkipWithError("window not found");
  }
  KeyCode code = XKeysymToKeycode(display, XK_a);
  std::vector<double> delays;
  std::atomic<double> sentAt{0};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      std::atomic<bool> received{false};
      std::thread sender([&] {
        // Spread the sends over the display thread's period.
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + (i * 1370) % 10000));
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.keycode = code;
        event.xkey.same_screen = True;
        event.xkey.time = CurrentTime;
        sentAt = now(CLOCK_MONOTONIC);
        XSendEvent(display, window, True, KeyPressMask, &event);
        XSync(display, False);
        while (!received) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        event.xkey.type = KeyRelease;
        XSendEvent(display, window, True, KeyReleaseMask, &event);
        XSync(display, False);
      });
      while (readKey().empty()) {
      }
      delays.push_back(now(CLOCK_MONOTONIC) - sentAt);
      received = true;
      sender.join();
    }
  }
  XCloseDisplay(display);
  state.counters["key_delay_median_ms"] = percentile(delays, 0.5) * 1e3;
  state.counters["key_delay_p99_ms"] = percentile(delays, 0.99) * 1e3;
  state.counters["key_delay_max_ms"] = percentile(delays, 1.0) * 1e3;
}
BENCHMARK(sdlKeyDelay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

extern "C" void __wrap__Z16platformShowRowsRKSt5arrayIhLm64000EERKS_I3RgbLm256EERKS_IbLm200EE(const FrameBuffer& frame, const Palette& palette, const RowFlags& changedRows) {
  bool on = recording.load(std::memory_order_acquire);
  CycleSample sample{now(CLOCK_MONOTONIC), now(CLOCK_THREAD_CPUTIME_ID),
                     static_cast<int>(std::count(changedRows.begin(), changedRows.end(), true)), false};
  int before = presents.load(std::memory_order_relaxed);
  __real__Z16platformShowRowsRKSt5arrayIhLm64000EERKS_I3RgbLm256EERKS_IbLm200EE(frame, palette, changedRows);
  sample.presented = presents.load(std::memory_order_relaxed) != before;
  int i = cycleCount.load(std::memory_order_relaxed);
  if (on && i < static_cast<int>(cycles.size())) {
    cycles[static_cast<std::size_t>(i)] = sample;
    cycleCount.store(i + 1, std::memory_order_release);
  }
}

extern "C" int __wrap_SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  presents.fetch_add(1, std::memory_order_relaxed);
  return __real_SDL_UpdateWindowSurfaceRects(window, rects, count);
}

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
