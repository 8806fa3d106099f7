#pragma once
// Text on the 40 x 25 grid of 8 x 8 cells, and the string operations whose
// results the game prints. Strings are byte strings. Without a graphics screen
// the text operations act on the console.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Fills the screen with the background colour; cursor to row 1, column 1.
void clearScreen();
// On the graphics screen: the glyph colours (low 8 bits). On the console: its attribute.
void setTextColor(int foreground, std::optional<int> background = {});
// Row 1-25, column 1-40; 0 keeps that coordinate, anything else outside leaves the cursor.
void locateCursor(int row, int column);
// The text, then CR LF when newline is set.
void printString(std::string_view text, bool newline);
// Sign or blank, the digits, a blank, then CR LF when newline is set.
void printNumber(std::int16_t value, bool newline);
// Column 21 - length / 2 of the row, no new line.
void printCentered(std::int16_t row, std::string_view text);

// The number of bytes.
int stringLength(std::string_view s);
// At most count bytes from 1-based start; a negative count takes the rest.
std::string substring(std::string_view s, int start, int count);
// A minus sign or a blank, then the digits.
std::string numberToText(std::int32_t n);
// Without the leading blanks.
std::string trimLeft(std::string_view s);
// Without the trailing blanks.
std::string trimRight(std::string_view s);
// count copies of the first byte of s.
std::string repeatChar(int count, std::string_view s);
// n blanks.
std::string blanks(int n);
// a followed by b.
std::string concat(std::string_view a, std::string_view b);
