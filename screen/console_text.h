#pragma once
// The text operations while no graphics screen is open. While the game runs
// without a window they act on a 40 x 25 grid that a terminal thread brings
// to the terminal about every 10 ms, and that thread reads the keyboard;
// otherwise they write straight to the console.
#include <optional>
#include <string_view>

// One print call's bytes, control characters included.
void consolePrint(std::string_view bytes);
// The graphics screen's locate rules on the grid.
void consoleLocate(int row, int column);
// Blanks the grid (or the console), cursor top-left.
void consoleClearText();
// The text colour of the grid; only while consoleTextActive().
void consoleTextColor(int foreground, std::optional<int> background);

// Takes the terminal for the game when no window could be opened; a fresh
// grid, as a mode set gives a fresh screen.
void startConsoleText();
// Gives the terminal back as it was found; nothing when not started.
void stopConsoleText();
// True from startConsoleText to stopConsoleText.
bool consoleTextActive();

// One terminal cycle: typed bytes become keys, changed cells are written.
// The terminal thread runs it; tests on the headless platform call it.
void runConsoleCycle();
