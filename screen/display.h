#pragma once
// The graphics screen's mode and palette, and the console calls of the quit.
#include <optional>

// 13 opens the 320 x 200 graphics screen, 0 returns to the console.
void setScreenMode(int mode, std::optional<int> workPage = {}, std::optional<int> visiblePage = {});

// value is a PaletteValue 0xBBGGRR of 6-bit components, unless green and
// blue are given separately.
void setPaletteEntry(int index, int value, std::optional<int> green = {}, std::optional<int> blue = {});

// The console's size, its text window all of it, the cursor top-left.
void setConsoleSize(int columns, int rows);

// Closes a window still open (console untouched) and ends the process.
[[noreturn]] void endProgram(int status);
