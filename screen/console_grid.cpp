/*
 * Carries out text operations on a grid of cells and brings a terminal up to date with it.
 * Printing goes through printCall, which works on the grid by way of GridSurface.
 * appendTerminalUpdate compares the cells with the TerminalView, the record of what the terminal
 * was last sent, and appends sequences for the differences only. The view must change in step with
 * the output, because the next update relies on it.
 */
#include "screen/console_grid.h"

#include <algorithm>

#include "screen/code_page.h"
#include "screen/print_call.h"

namespace {

// Rows and columns count from 1, and the caller keeps them in range: row 2, column 1 is index
// textColumns.
ConsoleCell& cellAt(ConsoleGrid& grid, int row, int column) {
  return grid.cells[(row - 1) * textColumns + (column - 1)];
}

ConsoleCell blankCell(const TextState& text) { return {' ', text.foregroundColor, text.backgroundColor}; }

// The grid as a text surface.
struct GridSurface {
  ConsoleGrid& grid;
  TextState& text;

  void putGlyph(std::uint8_t code) {
    cellAt(grid, text.cursorRow, text.cursorColumn) = {code, text.foregroundColor, text.backgroundColor};
  }

  // Moves the window's rows up and blanks those freed in the current colours; rows outside the
  // window stay. rows must not exceed the window's height, or the iterators pass each other. With
  // a window of 1..25 and rows = 1, rows 2..25 land on 1..24 and row 25 is blanked.
  void scrollUp(int rows) {
    auto first = grid.cells.begin() + (text.windowTop - 1) * textColumns;
    auto last = grid.cells.begin() + text.windowBottom * textColumns;
    std::move(first + rows * textColumns, last, first);
    std::fill(last - rows * textColumns, last, blankCell(text));
  }
};

// Codes whose glyph has no set pixel: their foreground does not show.
bool isBlank(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

bool looksSame(const ConsoleCell& a, const ConsoleCell& b) {
  if (a.background != b.background) return false;
  if (isBlank(a.code) && isBlank(b.code)) return true;
  return a.code == b.code && a.foreground == b.foreground;
}

// The console's colour numbers (blue = 1, red = 4) in the terminal's order.
constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Recurses on the higher digits first so they come out in reading order; n must not be negative.
void appendNumber(std::string& out, int n) {
  if (n >= 10) appendNumber(out, n / 10);
  out += static_cast<char>('0' + n % 10);
}

// A blank leaves the foreground unsent and view.foreground untouched, so the next visible glyph
// still triggers the change. Foreground 12 on background 1, both new, gives 91;44.
void appendColors(const ConsoleCell& cell, TerminalView& view, std::string& out) {
  int foreground = cell.foreground & 15;
  int background = cell.background & 15;
  bool setForeground = foreground != view.foreground && !isBlank(cell.code);
  bool setBackground = background != view.background;
  if (!setForeground && !setBackground) return;
  out += "\x1b[";
  if (setForeground) {
    appendNumber(out, (foreground < 8 ? 30 : 90) + ansiOrder[foreground & 7]);
    view.foreground = foreground;
  }
  if (setBackground) {
    if (setForeground) out += ';';
    appendNumber(out, (background < 8 ? 40 : 100) + ansiOrder[background & 7]);
    view.background = background;
  }
  out += 'm';
}

// A cursorColumn of 0 means the position is unknown and forces an absolute move. Moving right
// within a row is relative: from column 5 to 9 sends a count of 4, and a single step omits the
// number.
void appendMove(int row, int column, TerminalView& view, std::string& out) {
  if (view.cursorRow == row && view.cursorColumn == column) return;
  if (view.cursorRow == row && view.cursorColumn > 0 && view.cursorColumn < column) {
    out += "\x1b[";
    if (column - view.cursorColumn > 1) appendNumber(out, column - view.cursorColumn);
    out += 'C';
  } else {
    out += "\x1b[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
  }
  view.cursorRow = row;
  view.cursorColumn = column;
}

}  // namespace

void printOnGrid(ConsoleGrid& grid, std::string_view bytes) {
  GridSurface surface{grid, grid.text};
  printCall(surface, bytes);
}

void locateOnGrid(ConsoleGrid& grid, int row, int column) { moveCursor(grid.text, row, column); }

void clearGrid(ConsoleGrid& grid) {
  grid.cells.fill(blankCell(grid.text));
  homeCursor(grid.text);
}

void setGridColor(ConsoleGrid& grid, int foreground, std::optional<int> background) {
  grid.text.foregroundColor = static_cast<std::uint8_t>(foreground & 255);
  if (background) grid.text.backgroundColor = static_cast<std::uint8_t>(*background & 255);
}

// Until cellsKnown is set every cell is sent, whatever the view holds.
void appendTerminalUpdate(const ConsoleCells& cells, TerminalView& view, std::string& out) {
  for (int row = 1; row <= textRows; ++row) {
    for (int column = 1; column <= textColumns; ++column) {
      std::size_t i = static_cast<std::size_t>((row - 1) * textColumns + (column - 1));
      const ConsoleCell& cell = cells[i];
      if (view.cellsKnown && looksSame(view.cells[i], cell)) continue;
      appendMove(row, column, view, out);
      appendColors(cell, view, out);
      // Blank codes all go out as a plain space, so code 255 does not become a no-break space.
      appendUtf8(out, isBlank(cell.code) ? U' ' : unicodeOfCodePage437(cell.code));
      view.cells[i] = cell;
      // Past the last column the terminal may or may not have wrapped.
      view.cursorColumn = column < textColumns ? column + 1 : 0;
    }
  }
  view.cellsKnown = true;
}
