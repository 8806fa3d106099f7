#pragma once
// The game without a window: the terminal taken once for it, asked which
// images it shows, and its keys read as they are typed; where it shows none,
// the game's text on a 40 x 25 grid that a terminal thread brings to it
// about every 10 ms.
#include "screen/platform.h"
#include "screen/terminal/terminal_replies.h"

// What taking the terminal found.
struct TerminalFound {
  // Standard output is a terminal to show the game on.
  bool screen = false;
  TerminalImages images = TerminalImages::none;
};

// Takes the terminal for the game, once, and asks what it shows.
TerminalFound takeTerminal();
// Starts the grid and its thread on the terminal taken; a fresh grid, as a
// mode set gives a fresh screen.
void startTerminalText();
// Stops the grid's thread and gives the terminal back as it was found;
// nothing when not taken.
void stopTerminalText();

// Reads what was typed and pushes its keys; the terminal's replies stay in
// terminalReplies(). On the thread that serves the terminal.
void readTerminalKeys();
const TerminalReplies& terminalReplies();

// One terminal cycle: typed bytes become keys, changed cells are written.
// The terminal thread runs it; tests on the headless platform call it.
void runTerminalCycle();
