#pragma once
// The 40 x 25 text grid kept for a terminal while no graphics screen is open:
// characters and colours by the graphics screen's cursor rules, and the bytes
// that bring a terminal up to date with it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/picture.h"
#include "screen/platform.h"
#include "screen/text_grid.h"

// One character cell: a code page 437 code and two colour indexes.
struct TerminalCell {
  std::uint8_t code = ' ';
  std::uint8_t foreground = 15;
  std::uint8_t background = 0;
  bool operator==(const TerminalCell&) const = default;
};
using TerminalCells = std::array<TerminalCell, textColumns * textRows>;

// The cells and the text state: blank, 15 on 0, cursor top-left at first;
// and the colours the terminal takes.
struct TerminalGrid {
  TerminalCells cells{};
  TextGrid text;
  TerminalColors colors = TerminalColors::sixteen;
};

// A cell as the terminal shows it: its character, blank or not, and its
// colours as the terminal was told them (see terminalColorOf); a blank's
// foreground is -1, as it shows nowhere.
struct CellLook {
  std::uint8_t code = 0;
  int foreground = -1;
  int background = -1;
  bool operator==(const CellLook&) const = default;
};

// What the terminal shows as far as its writer knows; nothing at first.
struct TerminalView {
  std::array<CellLook, textColumns * textRows> cells{};
  bool cellsKnown = false;
  // 0 while the terminal's cursor position is unknown.
  int cursorRow = 0;
  int cursorColumn = 0;
  // The terminal's colours as terminalColorOf gives them; -1 while unknown.
  int foreground = -1;
  int background = -1;
  // Terminal rows above the grid and columns left of it.
  int rowOffset = 0;
  int columnOffset = 0;
};

// A colour index as the terminal takes it: 0..15 in the console's scheme;
// of the 256 colours the nearest to its colour in the default palette (no
// palette is set without a graphics screen); with 24-bit colour that colour
// itself, 0xRRGGBB.
int terminalColorOf(int index, TerminalColors colors);

// One print call's bytes, control characters included.
void printOnGrid(TerminalGrid& grid, std::string_view bytes);
// The graphics screen's cursor rules: 0 keeps a coordinate, other values outside the grid do nothing.
void locateOnGrid(TerminalGrid& grid, int row, int column);
// Blanks in the background colour, cursor top-left, no scroll pending.
void clearGrid(TerminalGrid& grid);
void setGridColor(TerminalGrid& grid, int foreground, std::optional<int> background);

// Appends what brings the terminal from view to the grid (only the cells
// that look different, in the grid's colours and UTF-8), and updates view.
void appendTerminalUpdate(const TerminalGrid& grid, TerminalView& view, std::string& out);
