#include "screen/terminal/console.h"

#include <string>

#include "screen/platform.h"
#include "screen/terminal/escapes.h"
#include "screen/text_surface.h"

namespace {

void print(std::string_view bytes) { platformWriteConsole(bytes); }

void locate(int row, int column) {
  std::string sequence;
  appendCursorTo(sequence, row, column);
  platformWriteConsole(sequence);
}

}  // namespace

const TextSurface consoleSurface{print, locate, consoleClear, consoleSetColor};

void consoleResize(int columns, int rows) {
  std::string sequence = "\x1b[8;";
  appendDecimal(sequence, rows);
  sequence += ';';
  appendDecimal(sequence, columns);
  sequence += 't';
  platformWriteConsole(sequence);
}

void consoleClear() { platformWriteConsole("\x1b[2J\x1b[3J\x1b[H\x1b[?25h"); }

void consoleResetTextWindow() { platformWriteConsole("\x1b[r"); }

void consoleHome() { platformWriteConsole("\x1b[H"); }

void consoleSetColor(int foreground, std::optional<int> background) {
  std::string sequence;
  appendColors(sequence, foreground, background);
  platformWriteConsole(sequence);
}
