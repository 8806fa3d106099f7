#include "screen/console_text.h"

#include <string>

#include "screen/console.h"
#include "screen/platform.h"

// Written straight through; the terminal keeps the cursor and colours.
void consolePrint(std::string_view bytes) { platformWriteConsole(bytes); }

void consoleLocate(int row, int column) {
  platformWriteConsole("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void consoleClearText() { consoleClear(); }
