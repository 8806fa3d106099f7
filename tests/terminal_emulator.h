#pragma once
// A small terminal for tests: what the cells of its top-left 40 x 25 show
// after the layer's bytes, read back from cursor moves, SGR colours and UTF-8.
#include <string_view>

#include "screen/terminal/grid.h"

struct EmulatedTerminal {
  // Unwritten cells hold code 0 on background 255.
  TerminalCells cells;
  int row = 1;
  int column = 1;
  int foreground = 7;
  int background = 0;
  bool alternateScreen = false;
  bool cursorVisible = true;

  EmulatedTerminal();
  void feed(std::string_view bytes);
  // The cell at row, column, from 1.
  const TerminalCell& at(int cellRow, int cellColumn) const;
};

// Whether the terminal shows cell as the grid holds it (colours in the 16-colour scheme).
bool showsSame(const TerminalCell& shown, const TerminalCell& cell);
