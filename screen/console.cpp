/*
 * Builds escape sequences for the real console and hands each to platformWriteConsole as one
 * string. Nothing is remembered between calls, so every call writes its sequence even if it
 * changes nothing.
 */
#include "screen/console.h"

#include <string>

#include "screen/platform.h"

namespace {

// The console's colour numbers (blue = 1, red = 4) in the terminal's order.
constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colours 8..15 use the bright base: foreground 9 gives 90 + ansiOrder[1] = 94.
std::string colorCode(int color, int normalBase, int brightBase) {
  color &= 15;
  int base = color < 8 ? normalBase : brightBase;
  return std::to_string(base + ansiOrder[color & 7]);
}

}  // namespace

void consoleResize(int columns, int rows) {
  platformWriteConsole("\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t");
}

// Erases the screen, then the scroll-back, homes the cursor and makes it visible.
void consoleClear() { platformWriteConsole("\x1b[2J\x1b[3J\x1b[H\x1b[?25h"); }

void consoleResetTextWindow() { platformWriteConsole("\x1b[r"); }

void consoleHome() { platformWriteConsole("\x1b[H"); }

void consoleSetColor(int foreground, std::optional<int> background) {
  std::string sequence = "\x1b[";
  sequence += colorCode(foreground, 30, 90);
  if (background) {
    sequence += ';';
    sequence += colorCode(*background, 40, 100);
  }
  sequence += 'm';
  platformWriteConsole(sequence);
}
