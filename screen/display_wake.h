#pragma once
// When the game's thread wakes the display or terminal thread between its
// cycles: the first change to what the screen shows after the game took a
// key, or after a cycle found nothing written, goes out at once rather than
// at the next 10 ms mark. The busy title, writing all the time, never wakes
// it, and keeps its cadence.
#include <atomic>

// Armed by taking a key (armWakeForChange) and by a quiet cycle; spent by
// the first change after it.
extern std::atomic<bool> wakeOnNextChange;

// The change came: wakes the thread once, whatever the changes after it.
void wakeForChange();

// Every operation that changes the picture, the palette or the terminal's
// grid calls it, under the display lock: one load while nothing is armed.
inline void noteChange() {
  if (wakeOnNextChange.load(std::memory_order_relaxed)) wakeForChange();
}

inline void armWakeForChange() { wakeOnNextChange.store(true, std::memory_order_relaxed); }

// The display or terminal thread's side: true once after wakeForChange woke
// it, when the cycle is due now.
bool takeWakeForChange();
