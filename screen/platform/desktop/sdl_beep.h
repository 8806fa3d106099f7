#pragma once
// The beeper: a thread of its own that makes every SDL audio call, so that a
// sound server that stalls holds up only the beep. The display thread lets it
// in while a window is open and never waits for it.
#include <cstdint>

// On the display thread, once video is up: beeps may sound from now on.
// Starts the beeper the first time; it lives as long as the process.
void openBeeper();

// On the display thread, before the window goes: BELs are dropped from now on,
// and the beeper makes no new SDL call. Returns at once.
void shutBeeper();

// On the display thread, with the beeper shut: whether SDL_Quit is safe, that
// is, the beeper is not inside SDL and no audio is up that SDL_Quit would tear
// down from under SDL's audio threads. True: the caller calls SDL_Quit at
// once. False: it quits video only.
bool beeperLetsSdlQuit();

// What the beeper has done so far, for tests and benchmarks.
struct BeeperCounts {
  std::uint64_t bels = 0;
  // Queued on a device; a BEL that will never sound is dropped.
  std::uint64_t sounded = 0;
  std::uint64_t dropped = 0;
  std::uint64_t opensTried = 0;
  std::uint64_t opensFailed = 0;
  bool insideSdl = false;
  bool audioUp = false;
};
BeeperCounts beeperCounts();
