#include "screen/terminal/grid.h"

#include <algorithm>

#include "screen/code_page.h"
#include "screen/print_call.h"
#include "screen/terminal/escapes.h"

namespace {

TerminalCell& cellAt(TerminalGrid& grid, int row, int column) {
  return grid.cells[(row - 1) * textColumns + (column - 1)];
}

TerminalCell blankCell(const TextGrid& text) { return {' ', text.foregroundColor, text.backgroundColor}; }

// The grid as a text surface.
struct GridSurface {
  TerminalGrid& grid;
  TextGrid& text;

  void putGlyph(std::uint8_t code) {
    cellAt(grid, text.cursorRow, text.cursorColumn) = {code, text.foregroundColor, text.backgroundColor};
  }

  void scrollUp(int rows) {
    auto first = grid.cells.begin() + (text.windowTop - 1) * textColumns;
    auto last = grid.cells.begin() + text.windowBottom * textColumns;
    std::move(first + rows * textColumns, last, first);
    std::fill(last - rows * textColumns, last, blankCell(text));
  }
};

// Codes whose glyph has no set pixel: their foreground does not show.
bool isBlank(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

bool looksSame(const TerminalCell& a, const TerminalCell& b) {
  if (a.background != b.background) return false;
  if (isBlank(a.code) && isBlank(b.code)) return true;
  return a.code == b.code && a.foreground == b.foreground;
}

void appendColorsOf(const TerminalCell& cell, TerminalView& view, std::string& out) {
  int foreground = cell.foreground & 15;
  int background = cell.background & 15;
  bool setForeground = foreground != view.foreground && !isBlank(cell.code);
  bool setBackground = background != view.background;
  appendColors(out, setForeground ? std::optional<int>(foreground) : std::nullopt,
               setBackground ? std::optional<int>(background) : std::nullopt);
  if (setForeground) view.foreground = foreground;
  if (setBackground) view.background = background;
}

void appendMove(int row, int column, TerminalView& view, std::string& out) {
  if (view.cursorRow == row && view.cursorColumn == column) return;
  if (view.cursorRow == row && view.cursorColumn > 0 && view.cursorColumn < column) {
    out += "\x1b[";
    if (column - view.cursorColumn > 1) appendDecimal(out, column - view.cursorColumn);
    out += 'C';
  } else {
    appendCursorTo(out, row + view.rowOffset, column + view.columnOffset);
  }
  view.cursorRow = row;
  view.cursorColumn = column;
}

}  // namespace

void printOnGrid(TerminalGrid& grid, std::string_view bytes) {
  GridSurface surface{grid, grid.text};
  printCall(surface, bytes);
}

void locateOnGrid(TerminalGrid& grid, int row, int column) { moveCursor(grid.text, row, column); }

void clearGrid(TerminalGrid& grid) {
  grid.cells.fill(blankCell(grid.text));
  homeCursor(grid.text);
}

void setGridColor(TerminalGrid& grid, int foreground, std::optional<int> background) {
  grid.text.foregroundColor = static_cast<std::uint8_t>(foreground & 255);
  if (background) grid.text.backgroundColor = static_cast<std::uint8_t>(*background & 255);
}

void appendTerminalUpdate(const TerminalCells& cells, TerminalView& view, std::string& out) {
  for (int row = 1; row <= textRows; ++row) {
    for (int column = 1; column <= textColumns; ++column) {
      std::size_t i = static_cast<std::size_t>((row - 1) * textColumns + (column - 1));
      const TerminalCell& cell = cells[i];
      if (view.cellsKnown && looksSame(view.cells[i], cell)) continue;
      appendMove(row, column, view, out);
      appendColorsOf(cell, view, out);
      appendUtf8(out, isBlank(cell.code) ? U' ' : unicodeOfCodePage437(cell.code));
      view.cells[i] = cell;
      // Past the last column the terminal may or may not have wrapped.
      view.cursorColumn = column < textColumns ? column + 1 : 0;
    }
  }
  view.cellsKnown = true;
}
