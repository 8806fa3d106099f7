#pragma once
// The 40 x 25 text grid kept for a terminal while no graphics screen is open:
// characters and colours by the graphics screen's cursor rules, and the bytes
// that bring a terminal up to date with it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/text_grid.h"

// One character cell: a code page 437 code and two colour indexes.
struct TerminalCell {
  std::uint8_t code = ' ';
  std::uint8_t foreground = 15;
  std::uint8_t background = 0;
  bool operator==(const TerminalCell&) const = default;
};
using TerminalCells = std::array<TerminalCell, textColumns * textRows>;

// The cells and the text state: blank, 15 on 0, cursor top-left at first.
struct TerminalGrid {
  TerminalCells cells{};
  TextGrid text;
};

// What the terminal shows as far as its writer knows; nothing at first.
struct TerminalView {
  TerminalCells cells{};
  bool cellsKnown = false;
  // 0 while the terminal's cursor position is unknown.
  int cursorRow = 0;
  int cursorColumn = 0;
  // The terminal's colours, as indexes 0..15; -1 while unknown.
  int foreground = -1;
  int background = -1;
  // Terminal rows above the grid and columns left of it.
  int rowOffset = 0;
  int columnOffset = 0;
};

// One print call's bytes, control characters included.
void printOnGrid(TerminalGrid& grid, std::string_view bytes);
// The graphics screen's cursor rules: 0 keeps a coordinate, other values outside the grid do nothing.
void locateOnGrid(TerminalGrid& grid, int row, int column);
// Blanks in the background colour, cursor top-left, no scroll pending.
void clearGrid(TerminalGrid& grid);
void setGridColor(TerminalGrid& grid, int foreground, std::optional<int> background);

// Appends what brings the terminal from view to cells (only the cells that
// look different, in the 16-colour scheme and UTF-8), and updates view.
void appendTerminalUpdate(const TerminalCells& cells, TerminalView& view, std::string& out);
