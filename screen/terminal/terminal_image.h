#pragma once
// The terminal as the graphics screen's display, where it shows images: the
// picture centred at the largest whole factor that fits its pixels, the rows
// that changed sent as sixel bands or kitty image updates within a budget of
// bytes, and the keys read from the terminal.
#include "screen/display_thread.h"
#include "screen/platform.h"

// What the next openDisplay on imageTerminalOutput sends.
void useTerminalImages(TerminalImages images);
extern const DisplayOutput imageTerminalOutput;

// What goes to the terminal at most, on average, and at once: the title's
// colours change its letters in every frame, and an ssh link must carry it.
constexpr double terminalBytesPerSecond = 150000;
constexpr double terminalBurstBytes = 40000;
// The whole picture goes out again this often, once the budget allows it,
// for a terminal that was cleared or reset under the game.
constexpr double wholePicturePeriod = 2.0;
