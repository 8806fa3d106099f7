#pragma once
// A small terminal for tests, 40 x 25 unless told: what its cells show
// after the layer's bytes, read back from cursor moves, SGR colours and UTF-8;
// images are passed over.
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal/grid.h"

struct EmulatedTerminal {
  int columns;
  int rows;
  // Row by row; unwritten cells hold code 0 on background 255.
  std::vector<TerminalCell> cells;
  int row = 1;
  int column = 1;
  int foreground = 7;
  int background = 0;
  bool alternateScreen = false;
  bool cursorVisible = true;

  explicit EmulatedTerminal(int columnCount = textColumns, int rowCount = textRows);
  void feed(std::string_view bytes);
  // The cell at row, column, from 1.
  const TerminalCell& at(int cellRow, int cellColumn) const;
  // The codes of count cells from row, column.
  std::string text(int cellRow, int cellColumn, int count) const;
  // The row's text, unwritten cells as blanks, trailing blanks cut off.
  std::string line(int cellRow) const;
};

// Whether the terminal shows cell as the grid holds it (colours in the 16-colour scheme).
bool showsSame(const TerminalCell& shown, const TerminalCell& cell);
