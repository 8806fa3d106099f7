#pragma once
// The terminal's bytes that the game without a window writes (cursor moves,
// colours, clearing, UTF-8 text), turned into runs of cells for the
// console's own calls: consoles before Windows 10 take no escape sequences,
// and wine's lose some of a long write. Pure: tests feed it bytes.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// Cells written left to right from (x, y), one attribute, in UTF-16.
struct ConsoleRun {
  SHORT x = 0, y = 0;
  WORD attribute = 0;
  std::wstring text;
};

struct ConsoleScreenWriter {
  // The console's attribute at the start, which ESC [ 0 m gives back.
  WORD defaultAttribute = 7;
  WORD attribute = 7;
  SHORT x = 0, y = 0;
};

// What the bytes write: runs in order, and whether the screen was cleared
// first (in the attribute of the moment) before the runs.
struct ConsoleWrites {
  bool cleared = false;
  WORD clearAttribute = 0;
  std::vector<ConsoleRun> runs;
};

// The bytes hold whole sequences and characters, as the layer writes them: a
// piece cut off at the end is dropped.
void writeTerminalBytes(ConsoleScreenWriter& writer, std::string_view bytes, ConsoleWrites& out);
