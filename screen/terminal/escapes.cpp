/*
 * Appends escape sequences to the caller's string, so that a whole update can be gathered before
 * it is written; colour numbers have red and blue swapped before the SGR base is added.
 */
#include "screen/terminal/escapes.h"

#include <charconv>

namespace {

int sgrColor(int color, int normalBase) {
  color &= 15;
  // Bright colours sit 60 above the normal ones: 12 with base 30 gives 90 + 1 = 91.
  return (color < 8 ? normalBase : normalBase + 60) + consoleColorOfAnsi(color);
}

// 39 and 49 are the terminal's own default colours.
int sgrConsoleColor(int color, int normalBase, int consoleDefault) {
  // Foreground 7 gives 39, while its bright form 15 still gives 97.
  return (color & 15) == consoleDefault ? normalBase + 9 : sgrColor(color, normalBase);
}

}  // namespace

int consoleColorOfAnsi(int color) {
  constexpr int swapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return swapped[color & 7];
}

void appendDecimal(std::string& out, long long n) {
  // The longest long long takes 20 characters with its sign, so the conversion cannot run out of
  // room.
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

void appendColorParameter(std::string& out, int color, int base) { appendDecimal(out, sgrColor(color, base)); }

void appendConsoleColors(std::string& out, std::optional<int> foreground, std::optional<int> background) {
  if (!foreground && !background) return;
  out += "\x1b[";
  if (foreground) appendDecimal(out, sgrConsoleColor(*foreground, 30, 7));
  if (foreground && background) out += ';';
  if (background) appendDecimal(out, sgrConsoleColor(*background, 40, 0));
  out += 'm';
}

void appendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  appendDecimal(out, row);
  out += ';';
  appendDecimal(out, column);
  out += 'H';
}

// The reset goes first, because many terminals erase with the current background colour.
void appendBlankScreen(std::string& out) { out += "\x1b[0m\x1b[2J"; }
