#include "screen/display_lock.h"

#include <chrono>
#include <thread>

DisplayLock displayLock;

thread_local int DisplayLock::depth_ = 0;

namespace {

// Longer than the game holds the lock for any one operation.
constexpr std::chrono::microseconds longestSpin{100};

void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void DisplayLock::lock() {
  if (depth_++ > 0) return;
  while (cycles_.load(std::memory_order_acquire) > 0) std::this_thread::yield();
  mutex_.lock();
}

void DisplayLock::unlock() {
  if (--depth_ == 0) mutex_.unlock();
}

void DisplayLock::lockForCycle(void (*whileWaiting)()) {
  if (depth_++ > 0) return;
  cycles_.fetch_add(1, std::memory_order_acq_rel);
  if (whileWaiting) whileWaiting();
  // The game lets go after its current operation and then keeps out: a
  // short spin costs the cycle less than sleeping on the mutex and the
  // wake-up after it, which under a hypervisor runs to tens of microseconds.
  auto giveUp = std::chrono::steady_clock::now() + longestSpin;
  while (!mutex_.try_lock()) {
    if (std::chrono::steady_clock::now() > giveUp) {
      mutex_.lock();
      break;
    }
    pauseBriefly();
  }
}

void DisplayLock::unlockForCycle() {
  if (--depth_ > 0) return;
  mutex_.unlock();
  cycles_.fetch_sub(1, std::memory_order_acq_rel);
}
