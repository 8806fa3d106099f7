// The console operations for a console that is a terminal taking escape
// sequences: the desktop platform's, and the headless one's, whose
// terminal records them.
#include <string>

#include "screen/platform.h"
#include "screen/terminal/escapes.h"

void platformConsoleMoveTo(int row, int column) {
  std::string sequence;
  appendCursorTo(sequence, row, column);
  platformWriteConsole(sequence);
}

// A terminal's window is its user's to size: it is never asked to change.
// Only the scrolling region goes back to all rows.
void platformConsoleResize(int, int) { platformWriteConsole("\x1b[r"); }

// The scroll-back is kept.
void platformConsoleClear() { platformWriteConsole("\x1b[2J\x1b[H\x1b[?25h"); }

// 7 and 0 as the terminal's own default colours.
void platformConsoleSetColor(std::optional<int> foreground, std::optional<int> background) {
  std::string sequence;
  appendConsoleColors(sequence, foreground, background);
  platformWriteConsole(sequence);
}
