#include "screen/display_lock.h"

#include <thread>

DisplayLock displayLock;

thread_local int DisplayLock::depth_ = 0;

void DisplayLock::lock() {
  if (depth_++ > 0) return;
  while (cycleWaiting_.load(std::memory_order_acquire)) std::this_thread::yield();
  mutex_.lock();
}

void DisplayLock::unlock() {
  if (--depth_ == 0) mutex_.unlock();
}

void DisplayLock::lockForCycle() {
  if (depth_++ > 0) return;
  cycleWaiting_.store(true, std::memory_order_release);
  mutex_.lock();
  cycleWaiting_.store(false, std::memory_order_release);
}
