/*
 * Splits a display loop's processor time into phases and collects one sample per refresh. Loop
 * state is thread-local, so marks do nothing on a thread that has not called becomeDisplayLoop,
 * nor before its first markWake. Each phase change charges the time since the last reading to the
 * phase being left; markWake closes the cycle and stores it for the thread that starts and stops
 * the recording.
 */
#include "bench/cycle_phases.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "bench/clock_seconds.h"

namespace {

struct Loop {
  bool active = false;
  bool started = false;
  Phase phase = Phase::snapshot;
  double lastCpu = 0;
  // What one reading of the thread's processor clock costs it: a system
  // call under a hypervisor, about a microsecond.
  double readCost = 0;
  double lockedAt = 0;
  bool locked = false;
  CycleSample current;
};

thread_local Loop loop;

// Written by display loops while recording is on, with no lock: the
// mutex is itself watched.
std::array<CycleSample, 4096> samples;
std::atomic<int> sampleCount{0};
std::atomic<bool> recording{false};

void closePhase(double cpu) {
  // With readings at 1.000000 and 1.000030 s and a read cost of 1 us, the phase being left gains
  // 29 us.
  double spent = cpu - loop.lastCpu - loop.readCost;
  loop.current.cpuSeconds[static_cast<int>(loop.phase)] += std::max(spent, 0.0);
  loop.lastCpu = cpu;
}

// One loop may record at a time: the count is loaded and stored separately, so two would take the
// same slot. Cycles beyond 4096 are dropped.
void keep(const CycleSample& sample) {
  if (!recording.load(std::memory_order_acquire)) return;
  int i = sampleCount.load(std::memory_order_relaxed);
  if (i >= static_cast<int>(samples.size())) return;
  samples[static_cast<std::size_t>(i)] = sample;
  sampleCount.store(i + 1, std::memory_order_release);
}

}  // namespace

double CycleSample::cpuTotal() const {
  double total = 0;
  for (double phase : cpuSeconds) total += phase;
  return total;
}

void becomeDisplayLoop() {
  if (loop.active) return;
  // The smallest of 200 gaps is kept, so an interrupted reading does not inflate the cost.
  double cost = 1.0;
  for (int i = 0; i < 200; ++i) {
    double a = now(CLOCK_THREAD_CPUTIME_ID);
    double b = now(CLOCK_THREAD_CPUTIME_ID);
    cost = std::min(cost, b - a);
  }
  loop.readCost = cost;
  loop.active = true;
  loop.started = false;
}

bool isDisplayLoop() { return loop.active; }

void markPhase(Phase phase) {
  if (!loop.active || !loop.started || phase == loop.phase) return;
  closePhase(now(CLOCK_THREAD_CPUTIME_ID));
  loop.phase = phase;
}

Phase currentPhase() { return loop.phase; }

void markWake() {
  if (!loop.active) return;
  double cpu = now(CLOCK_THREAD_CPUTIME_ID);
  if (loop.started) {
    closePhase(cpu);
    keep(loop.current);
  }
  loop.current = CycleSample{};
  loop.current.wakeSeconds = now(CLOCK_MONOTONIC);
  // Read before keep, so storing the old sample is charged to the new cycle's snapshot.
  loop.lastCpu = cpu;
  loop.phase = Phase::snapshot;
  loop.locked = false;
  loop.started = true;
}

void markPutDone(int rows) {
  if (!loop.active || !loop.started) return;
  loop.current.rowsPut += rows;
  ++loop.current.puts;
  markPhase(Phase::pump);
}

void markConverted() {
  if (loop.active && loop.started) loop.current.converted = true;
}

void markLocked() {
  if (!loop.active || !loop.started || loop.locked) return;
  loop.locked = true;
  loop.lockedAt = now(CLOCK_MONOTONIC);
}

void markUnlocked() {
  // The flag stays set until the next wake, so only the cycle's first hold is timed.
  if (!loop.active || !loop.started || !loop.locked || loop.current.lockSeconds > 0) return;
  loop.current.lockSeconds = now(CLOCK_MONOTONIC) - loop.lockedAt;
}

void startRecording() {
  sampleCount.store(0);
  recording.store(true, std::memory_order_release);
}

std::vector<CycleSample> stopRecording() {
  recording.store(false, std::memory_order_release);
  // A cycle under way may still be storing its sample.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int count = sampleCount.load(std::memory_order_acquire);
  return {samples.begin(), samples.begin() + count};
}
