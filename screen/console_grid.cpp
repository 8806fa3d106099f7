#include "screen/console_grid.h"

#include <algorithm>

#include "screen/code_page.h"
#include "screen/platform.h"

namespace {

ConsoleCell& cellAt(ConsoleGrid& grid, int row, int column) {
  return grid.cells[(row - 1) * consoleColumns + (column - 1)];
}

ConsoleCell blankCell(const TextState& text) { return {' ', text.foregroundColor, text.backgroundColor}; }

// Moves the text window's rows up, blanks the uncovered ones; the cursor row
// becomes the window's bottom row.
void scrollGrid(ConsoleGrid& grid, int rows) {
  TextState& text = grid.text;
  int top = text.windowTop - 1;
  int bottom = text.windowBottom;
  rows = std::min(rows, bottom - top);
  auto first = grid.cells.begin() + top * consoleColumns;
  auto last = grid.cells.begin() + bottom * consoleColumns;
  std::move(first + rows * consoleColumns, last, first);
  std::fill(last - rows * consoleColumns, last, blankCell(text));
  text.cursorRow = text.windowBottom;
}

void printCharacter(ConsoleGrid& grid, std::uint8_t code) {
  TextState& text = grid.text;
  if (text.cursorRow > text.windowBottom) scrollGrid(grid, text.cursorRow - text.windowBottom);
  cellAt(grid, text.cursorRow, text.cursorColumn) = {code, text.foregroundColor, text.backgroundColor};
  if (++text.cursorColumn > consoleColumns) {
    text.cursorColumn = 1;
    ++text.cursorRow;
  }
}

// Codes whose glyph has no set pixel: their foreground does not show.
bool isBlank(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

bool looksSame(const ConsoleCell& a, const ConsoleCell& b) {
  if (a.background != b.background) return false;
  if (isBlank(a.code) && isBlank(b.code)) return true;
  return a.code == b.code && a.foreground == b.foreground;
}

// The console's colour numbers (blue = 1, red = 4) in the terminal's order.
constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int n) {
  if (n >= 10) appendNumber(out, n / 10);
  out += static_cast<char>('0' + n % 10);
}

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
  TextState& text = grid.text;
  if (text.scrollPending) {
    text.scrollPending = false;
    scrollGrid(grid, 1);
    text.cursorColumn = 1;
  }
  // As on the graphics screen: a wrap off the bottom row waits for the next
  // print before scrolling, a CR or LF there scrolls at once.
  bool wrapped = false;
  for (char byte : bytes) {
    auto code = static_cast<std::uint8_t>(byte);
    switch (code) {
      case 13:
        text.cursorColumn = 1;
        wrapped = false;
        break;
      case 10:
        text.cursorColumn = 1;
        ++text.cursorRow;
        wrapped = false;
        break;
      case 7:
        platformBeep();
        break;
      case 8:
        if (text.cursorColumn > 1) --text.cursorColumn;
        break;
      case 9:
        do {
          printCharacter(grid, ' ');
        } while ((text.cursorColumn - 1) % 8 != 0);
        wrapped = text.cursorColumn == 1;
        break;
      default:
        printCharacter(grid, code);
        wrapped = text.cursorColumn == 1;
        break;
    }
  }
  if (text.cursorRow <= text.windowBottom) return;
  if (wrapped) {
    text.cursorRow = text.windowBottom;
    text.cursorColumn = consoleColumns;
    text.scrollPending = true;
  } else {
    scrollGrid(grid, text.cursorRow - text.windowBottom);
  }
}

void locateOnGrid(ConsoleGrid& grid, int row, int column) {
  TextState& text = grid.text;
  text.scrollPending = false;
  if (row < 0 || row > consoleRows || column < 0 || column > consoleColumns) return;
  if (row != 0) text.cursorRow = row;
  if (column != 0) text.cursorColumn = column;
}

void clearGrid(ConsoleGrid& grid) {
  grid.cells.fill(blankCell(grid.text));
  grid.text.cursorRow = 1;
  grid.text.cursorColumn = 1;
  grid.text.scrollPending = false;
}

void setGridColor(ConsoleGrid& grid, int foreground, std::optional<int> background) {
  grid.text.foregroundColor = static_cast<std::uint8_t>(foreground & 255);
  if (background) grid.text.backgroundColor = static_cast<std::uint8_t>(*background & 255);
}

void appendTerminalUpdate(const ConsoleCells& cells, TerminalView& view, std::string& out) {
  for (int row = 1; row <= consoleRows; ++row) {
    for (int column = 1; column <= consoleColumns; ++column) {
      std::size_t i = static_cast<std::size_t>((row - 1) * consoleColumns + (column - 1));
      const ConsoleCell& cell = cells[i];
      if (view.cellsKnown && looksSame(view.cells[i], cell)) continue;
      appendMove(row, column, view, out);
      appendColors(cell, view, out);
      appendUtf8(out, isBlank(cell.code) ? U' ' : unicodeOfCodePage437(cell.code));
      view.cells[i] = cell;
      // Past the last column the terminal may or may not have wrapped.
      view.cursorColumn = column < consoleColumns ? column + 1 : 0;
    }
  }
  view.cellsKnown = true;
}
