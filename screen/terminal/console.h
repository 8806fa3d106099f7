#pragma once
// The plain console: the terminal the program was started from, written with
// escape sequences while neither the graphics screen nor the terminal grid
// takes the text, and as the quit leaves it.
#include <optional>

void consoleResize(int columns, int rows);
// Blank cells in the current attribute, cursor top-left, scroll-back gone.
void consoleClear();
// Scrolling region back to all rows.
void consoleResetTextWindow();
void consoleHome();
// Foreground (and background when given) from the 16-colour scheme.
void consoleSetColor(int foreground, std::optional<int> background);
