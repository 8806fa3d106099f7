#pragma once
// Text on the 40 x 25 grid of 8 x 8 cells, and the string operations whose
// results the game prints. Strings are byte strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

void clearScreen();
// On the graphics screen: the glyph colours. On the console: its attribute.
void setTextColor(int foreground, std::optional<int> background = {});
void locateCursor(int row, int column);
void printString(std::string_view text, bool newline);
void printNumber(std::int16_t value, bool newline);
// Column 21 - length / 2 of the row, no new line.
void printCentered(std::int16_t row, std::string_view text);

int stringLength(std::string_view s);
std::string substring(std::string_view s, int start, int count);
std::string numberToText(std::int32_t n);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);
std::string repeatChar(int count, std::string_view s);
std::string blanks(int n);
std::string concat(std::string_view a, std::string_view b);
