#include "screen/display_wake.h"

#include "screen/platform.h"

// Each on a cache line of its own: the game's thread only reads the first
// while it draws, and must not lose the line to writes of the second.
alignas(64) std::atomic<bool> wakeOnNextChange{false};

namespace {

alignas(64) std::atomic<bool> changeWaiting{false};

}  // namespace

void wakeForChange() {
  if (!wakeOnNextChange.exchange(false, std::memory_order_relaxed)) return;
  changeWaiting.store(true, std::memory_order_release);
  platformWakeDisplay();
}

bool takeWakeForChange() { return changeWaiting.exchange(false, std::memory_order_acquire); }
