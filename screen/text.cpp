#include "screen/text.h"
// Placeholder: the text operations land with the text work.
void clearScreen() {}
void setTextColor(int, std::optional<int>) {}
void locateCursor(int, int) {}
void printString(std::string_view, bool) {}
void printNumber(std::int16_t, bool) {}
void printCentered(std::int16_t, std::string_view) {}
int stringLength(std::string_view s) { return static_cast<int>(s.size()); }
std::string substring(std::string_view, int, int) { return {}; }
std::string numberToText(std::int32_t) { return {}; }
std::string trimLeft(std::string_view s) { return std::string(s); }
std::string trimRight(std::string_view s) { return std::string(s); }
std::string repeatChar(int, std::string_view) { return {}; }
std::string blanks(int) { return {}; }
std::string concat(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }
