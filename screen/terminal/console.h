#pragma once
// The plain console: the terminal the program was started from, written with
// escape sequences while neither the graphics screen nor the terminal grid
// takes the text, and as the quit leaves it.
#include <optional>

// Nothing on a terminal, whose size is its user's.
void consoleResize(int columns, int rows);
// Blank cells in the current attribute, cursor top-left; the scroll-back kept.
void consoleClear();
// Scrolling region back to all rows.
void consoleResetTextWindow();
void consoleHome();
// Foreground (and background when given) from the 16-colour scheme, 7 and 0
// as the terminal's own default colours.
void consoleSetColor(int foreground, std::optional<int> background);
