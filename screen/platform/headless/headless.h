#pragma once
// The headless platform's one state record: a virtual clock that moves on by
// itself, hooks called at every keyboard poll and every clock reading
// (through which a test or tool delivers keys, close requests or takes
// pictures), a window that may be refused, and a terminal that may be
// present. Tests and tools set its fields directly and start from
// resetHeadless().
#include <array>
#include <functional>
#include <string>

#include "screen/picture.h"
#include "screen/platform.h"

struct HeadlessPlatform {
  // The virtual clock, in seconds since system start.
  double clock = 3600.0;
  // Added at every clockSeconds call and at every keyboard poll.
  double tick = 0.0001;
  // Called at every keyboard poll, after the clock has advanced.
  std::function<void()> pollHook;
  // Called at every clock reading, after the clock has advanced and before
  // the reading is returned: the game's count-down reads only the clock.
  std::function<void()> clockHook;
  // False makes the next window fail to open (no display).
  bool windowAvailable = true;
  // What platformWindowFailure says then.
  std::string windowFailure = "headless: no display";
  // What the window shows: each pixel's colour as last put. How many
  // refreshes put rows, and which rows the last one put.
  std::array<Rgb, screenWidth * screenHeight> window{};
  int presents = 0;
  RowFlags lastShownRows{};
  // Whether the process has a terminal (both sides), and whether the layer holds it taken.
  bool terminalPresent = false;
  bool terminalTaken = false;
  // What its environment says of its colours and images.
  TerminalColors terminalColors = TerminalColors::sixteen;
  TerminalImages terminalImages = TerminalImages::none;
  // Bytes typed into that terminal, read by the next terminal cycle.
  std::string terminalTyped;
  // What was written to the terminal.
  std::string terminalOutput;
  // Its size; unknown at first.
  TerminalSize terminalSize;
};

extern HeadlessPlatform headless;

// Back to the state the platform starts in.
void resetHeadless();
