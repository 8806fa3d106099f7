#pragma once
// The game without a window: its text on a 40 x 25 grid that a terminal
// thread brings to the terminal about every 10 ms, and its keys read from
// that terminal by the same thread as they are typed.

// Takes the terminal for the game; a fresh grid, as a mode set gives a fresh
// screen. False when standard output is no terminal to show the game on.
bool startTerminalText();
// Gives the terminal back as it was found; nothing when not started.
void stopTerminalText();

// One terminal cycle: typed bytes become keys, changed cells are written.
// The terminal thread runs it; tests on the headless platform call it.
void runTerminalCycle();
