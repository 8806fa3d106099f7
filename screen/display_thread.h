#pragma once
// The display side: the window opened on a thread of its own that refreshes
// it about every 10 ms and takes its events as they come (or inline, on a
// platform that runs no such thread).
#include <atomic>
#include <string_view>

#include "screen/picture.h"

struct ScreenState;

// Where the display cycle shows the picture and finds input: the window,
// through the platform, or a terminal that shows images. Called on the
// display thread (inline, on a platform that runs none).
struct DisplayOutput {
  bool (*open)(std::string_view title);
  // As platformShowRows.
  void (*showRows)(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows);
  // Input handled; keys become pushKey calls.
  void (*pumpEvents)();
  void (*close)();
};
extern const DisplayOutput windowOutput;

// Opens the output and makes screen the graphics screen (graphicsScreen)
// right before the first refresh, so that the first picture goes out at
// once; false, with screen left unpublished, when it cannot be had.
bool openDisplay(std::string_view title, ScreenState* screen, const DisplayOutput& output = windowOutput);
// Stops the refresh and closes the output.
void closeDisplay();

// One refresh. Under the lock: the written rows whose bytes differ from what
// the window shows are copied, and the flags cleared. Then those rows, and
// any row showing a palette entry whose colour changed, are put, and the
// output's input handled. When nothing had changed since the last one, the
// game's next change wakes the display thread (display_wake.h).
void runDisplayCycle();

// Runs cycle every 10 ms, paced by deadlines, until stop is set. Between
// cycles it waits for input, and collect takes what came as soon as it comes;
// a wake for a change (display_wake.h) runs a cycle at once, between the
// others. Whoever sets stop wakes the wait (platformWakeDisplay).
void runEvery10Ms(const std::atomic<bool>& stop, void (*cycle)(), void (*collect)());
