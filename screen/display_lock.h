#pragma once
// The display lock. Every operation that writes the screen state (pixels,
// palette, changed rows, text state), chooses the live text surface, or
// touches the key buffer or the terminal grid holds it, and so does each
// display or terminal cycle, so a refresh never shows half an operation.
// The game's thread is the only writer of that state and may read it
// without the lock; every other thread reads it only under the lock.
#include <atomic>
#include <mutex>

// Re-entrant on every thread: the nesting depth is per thread. A game thread
// that keeps re-taking it in a busy loop steps aside while a cycle wants it
// or holds it, so a refresh is never starved and never sleeps on it.
class DisplayLock {
 public:
  void lock();
  void unlock();
  // The display or terminal thread's way in and out, once per cycle. Once
  // the game has been asked to step aside, whileWaiting runs (when given)
  // before the cycle waits for the lock.
  void lockForCycle(void (*whileWaiting)() = nullptr);
  void unlockForCycle();

 private:
  std::mutex mutex_;
  // Cycles waiting for the lock or holding it.
  std::atomic<int> cycles_{0};
  static thread_local int depth_;
};

extern DisplayLock displayLock;
using DisplayGuard = std::lock_guard<DisplayLock>;

// A cycle's hold on the lock.
class DisplayCycleGuard {
 public:
  explicit DisplayCycleGuard(void (*whileWaiting)() = nullptr) { displayLock.lockForCycle(whileWaiting); }
  ~DisplayCycleGuard() { displayLock.unlockForCycle(); }
  DisplayCycleGuard(const DisplayCycleGuard&) = delete;
  DisplayCycleGuard& operator=(const DisplayCycleGuard&) = delete;
};
