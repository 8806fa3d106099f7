#pragma once
// A display loop's processor time per refresh, split by phase, as the
// thread itself sees it. The raw X11 anchor marks its phases in its own
// code; the layer's display thread is marked from outside, by the C calls
// it makes (the sleep, the mutex, SDL's surface calls), wrapped at link time.
#include <vector>

enum class Phase { snapshot, convert, put, pump, sleep };
constexpr int phaseCount = 5;

// One refresh, from the end of one sleep to the end of the next.
struct CycleSample {
  double wakeSeconds = 0;
  // Thread processor time in each phase, less the cost of reading it.
  double cpuSeconds[phaseCount] = {};
  // Wall time between taking the display lock and letting it go; 0 when
  // the cycle took no lock.
  double lockSeconds = 0;
  int rowsPut = 0;
  int puts = 0;
  // Rows handed to the conversion (SDL_GetWindowSurface was called).
  bool converted = false;

  double cpuTotal() const;
};

// Makes the calling thread a display loop whose cycles are recorded.
void becomeDisplayLoop();
bool isDisplayLoop();

// Phase boundaries on a display loop's thread; nothing on other threads.
void markPhase(Phase phase);
// The phase the calling display loop is in.
Phase currentPhase();
// The sleep ended: the cycle before it is complete.
void markWake();
void markPutDone(int rows);
void markConverted();
void markLocked();
void markUnlocked();

// Cycles that ended while recording was on.
void startRecording();
std::vector<CycleSample> stopRecording();
