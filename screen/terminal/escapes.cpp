#include "screen/terminal/escapes.h"

#include <charconv>

namespace {

// The console's colour numbers in the terminal's order.
constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int sgrColor(int color, int normalBase) {
  color &= 15;
  return (color < 8 ? normalBase : normalBase + 60) + ansiOrder[color & 7];
}

// 39 and 49 are the terminal's own default colours.
int sgrConsoleColor(int color, int normalBase, int consoleDefault) {
  return (color & 15) == consoleDefault ? normalBase + 9 : sgrColor(color, normalBase);
}

void appendSgr(std::string& out, std::optional<int> foreground, std::optional<int> background) {
  if (!foreground && !background) return;
  out += "\x1b[";
  if (foreground) appendDecimal(out, *foreground);
  if (foreground && background) out += ';';
  if (background) appendDecimal(out, *background);
  out += 'm';
}

}  // namespace

void appendDecimal(std::string& out, long long n) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

void appendColorParameter(std::string& out, int color, int base) { appendDecimal(out, sgrColor(color, base)); }

void appendColors(std::string& out, std::optional<int> foreground, std::optional<int> background) {
  appendSgr(out, foreground ? std::optional<int>(sgrColor(*foreground, 30)) : std::nullopt,
            background ? std::optional<int>(sgrColor(*background, 40)) : std::nullopt);
}

void appendConsoleColors(std::string& out, std::optional<int> foreground, std::optional<int> background) {
  appendSgr(out, foreground ? std::optional<int>(sgrConsoleColor(*foreground, 30, 7)) : std::nullopt,
            background ? std::optional<int>(sgrConsoleColor(*background, 40, 0)) : std::nullopt);
}

void appendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  appendDecimal(out, row);
  out += ';';
  appendDecimal(out, column);
  out += 'H';
}

void appendBlankScreen(std::string& out) { out += "\x1b[0m\x1b[2J"; }
