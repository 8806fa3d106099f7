#pragma once
// The display thread's cycles seen from outside the layer, with no hook in
// it: the thread that makes the window is the display thread, and each of
// its waits that lasts until the next cycle is due ends a cycle (one that
// ends early, for input, is a pause within it). A program that uses this
// links with -Wl,--wrap=ppoll -Wl,--wrap=SDL_CreateWindow.
#include <vector>

// Forgets the cycles seen so far and starts counting afresh.
void resetDisplayCycles();
// When each cycle since the reset ended, in seconds of the steady clock
// (the first 65536 of them).
std::vector<double> displayCycleEnds();
// When the last cycle since the reset ended; 0 before the first.
double lastDisplayCycleEnd();
// The longest time between two cycle ends since the reset, counting the
// cycle still under way; 0 before the first end.
double longestDisplayCycle();
// The steady clock in seconds.
double steadySeconds();
