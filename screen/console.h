#pragma once
// The text console as the program leaves it: escape sequences through the
// platform's console writer.
#include <optional>

void consoleResize(int columns, int rows);
// Blank cells in the current attribute, cursor top-left, scroll-back gone.
void consoleClear();
// Scrolling region back to all rows.
void consoleResetTextWindow();
void consoleHome();
// Foreground (and background when given) from the 16-colour scheme.
void consoleSetColor(int foreground, std::optional<int> background);
