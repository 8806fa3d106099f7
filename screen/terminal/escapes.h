#pragma once
// The escape sequences the program writes to a terminal, in one place.
#include <optional>
#include <string>

// Appends n in decimal, a minus sign first when negative.
void appendDecimal(std::string& out, long long n);
// ESC [ ... m setting the colours given, from the console's 16-colour scheme
// (blue = 1, red = 4, bright from 8), for the plain console, whose default
// attribute, light grey (7) on black (0), is the terminal's own default
// colours, whatever its theme; nothing when neither is given.
void appendConsoleColors(std::string& out, std::optional<int> foreground, std::optional<int> background);
// The SGR parameter of a colour of that scheme: base 30 for a foreground,
// 40 for a background.
void appendColorParameter(std::string& out, int color, int base);
// The terminal's colour number 0..7 (red 1, blue 4) as the console's (blue
// 1, red 4); swapping red and blue is its own inverse, so it serves both ways.
int consoleColorOfAnsi(int color);
// ESC [ row ; column H
void appendCursorTo(std::string& out, int row, int column);
// ESC [ 0 m ESC [ 2 J: every cell blank in the terminal's own colours.
void appendBlankScreen(std::string& out);
