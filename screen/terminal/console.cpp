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

// A terminal's window is its user's to size: it is never asked to change.
void consoleResize(int, int) {}

void consoleClear() { platformWriteConsole("\x1b[2J\x1b[H\x1b[?25h"); }

void consoleResetTextWindow() { platformWriteConsole("\x1b[r"); }

void consoleHome() { platformWriteConsole("\x1b[H"); }

void consoleSetColor(int foreground, std::optional<int> background) {
  std::string sequence;
  appendConsoleColors(sequence, foreground, background);
  platformWriteConsole(sequence);
}
