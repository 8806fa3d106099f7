/*
 * Keeps a text screen as cells in memory and works out the escape sequences that bring a terminal
 * up to date with it. Printing, locating, clearing and colouring change only the grid, with the
 * cursor rules left to printCall and moveCursor. appendTerminalUpdate then reduces each cell to
 * the look it has on a terminal and appends output where that differs from the view. The view
 * carries the terminal's cursor, colours and cells from one update to the next, so the appended
 * bytes must reach the terminal complete and in order.
 */
#include "screen/terminal/grid.h"

#include <algorithm>

#include "screen/code_page.h"
#include "screen/palette.h"
#include "screen/print_call.h"
#include "screen/terminal/escapes.h"

namespace {

// Row and column count from 1 and are not checked here.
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
    // Source and destination overlap, which is fine as the cells move towards the front. When rows
    // is the window's full height nothing moves and the fill blanks it all.
    std::move(first + rows * textColumns, last, first);
    std::fill(last - rows * textColumns, last, blankCell(text));
  }
};

// Codes whose glyph has no set pixel: their foreground does not show.
bool isBlank(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

CellLook lookOf(const TerminalCell& cell, const TerminalGrid& grid) {
  int background = terminalColorOf(cell.background, grid.colors);
  // One code and foreground -1 for every blank, so blanks that differ only in what cannot be seen
  // compare equal and are not sent again.
  if (isBlank(cell.code)) return {' ', -1, background};
  return {cell.code, terminalColorOf(cell.foreground, grid.colors), background};
}

// ESC [ ... m for a foreground (base 30) or background (base 40) colour.
void appendColor(std::string& out, int color, int base, TerminalColors colors) {
  if (colors == TerminalColors::sixteen) {
    appendColorParameter(out, color, base);
    return;
  }
  // 38 or 48 announces an extended colour, whose form and value follow.
  appendDecimal(out, base + 8);
  if (colors == TerminalColors::indexed256) {
    out += ";5;";
    appendDecimal(out, color);
    return;
  }
  out += ";2;";
  appendDecimal(out, (color >> 16) & 255);
  out += ';';
  appendDecimal(out, (color >> 8) & 255);
  out += ';';
  appendDecimal(out, color & 255);
}

void appendColorsOf(const CellLook& look, TerminalColors colors, TerminalView& view, std::string& out) {
  // A blank's foreground of -1 leaves the terminal's foreground, and the view's record of it, as
  // they are.
  bool setForeground = look.foreground >= 0 && look.foreground != view.foreground;
  bool setBackground = look.background != view.background;
  if (!setForeground && !setBackground) return;
  out += "\x1b[";
  if (setForeground) appendColor(out, look.foreground, 30, colors);
  if (setForeground && setBackground) out += ';';
  if (setBackground) appendColor(out, look.background, 40, colors);
  out += 'm';
  if (setForeground) view.foreground = look.foreground;
  if (setBackground) view.background = look.background;
}

void appendMove(int row, int column, TerminalView& view, std::string& out) {
  if (view.cursorRow == row && view.cursorColumn == column) return;
  // Column 0 means the position is not known, which rules out a relative move. From column 11 to
  // 14 this appends ESC [ 3 C; a step of one needs no number.
  if (view.cursorRow == row && view.cursorColumn > 0 && view.cursorColumn < column) {
    out += "\x1b[";
    if (column - view.cursorColumn > 1) appendDecimal(out, column - view.cursorColumn);
    out += 'C';
  } else {
    // Only an absolute move needs the offsets from grid to terminal position.
    appendCursorTo(out, row + view.rowOffset, column + view.columnOffset);
  }
  view.cursorRow = row;
  view.cursorColumn = column;
}

// The colour a 256-colour terminal shows for n, 16 to 255.
Rgb colorOf256(int n) {
  if (n >= 232) {
    // The grey ramp runs from 8 at 232 to 238 at 255.
    auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
    return {grey, grey, grey};
  }
  constexpr std::uint8_t levels[6] = {0, 95, 135, 175, 215, 255};
  n -= 16;
  // A 6 x 6 x 6 cube with red changing slowest: 208 becomes 192, so levels 5, 2 and 0 give 255,
  // 135, 0.
  return {levels[n / 36], levels[n / 6 % 6], levels[n % 6]};
}

// The one of the 256 colours (16 to 255, whose colours terminals agree on)
// nearest to color.
int nearestOf256(Rgb color) {
  int best = 16;
  long bestDistance = -1;
  for (int n = 16; n < 256; ++n) {
    Rgb candidate = colorOf256(n);
    long dr = candidate.red - color.red, dg = candidate.green - color.green, db = candidate.blue - color.blue;
    long distance = dr * dr + dg * dg + db * db;
    // Strictly less, so the lowest number wins a tie.
    if (bestDistance < 0 || distance < bestDistance) {
      best = n;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

void printOnGrid(TerminalGrid& grid, std::string_view bytes) {
  GridSurface surface{grid, grid.text};
  printCall(surface, bytes);
}

void locateOnGrid(TerminalGrid& grid, int row, int column) { moveCursor(grid.text, row, column); }

void clearGrid(TerminalGrid& grid) {
  // Blanks take the current colours, which clearing leaves set.
  grid.cells.fill(blankCell(grid.text));
  homeCursor(grid.text);
}

void setGridColor(TerminalGrid& grid, int foreground, std::optional<int> background) {
  grid.text.foregroundColor = static_cast<std::uint8_t>(foreground & 255);
  if (background) grid.text.backgroundColor = static_cast<std::uint8_t>(*background & 255);
}

int terminalColorOf(int index, TerminalColors colors) {
  const Rgb& color = defaultPalette()[index & 255];
  // Every cell asks, every cycle: the search is done once.
  static const std::array<std::uint8_t, 256> nearest = [] {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(nearestOf256(defaultPalette()[i]));
    return table;
  }();
  switch (colors) {
    // Only the low four bits count here, so index 20 shows as colour 4.
    case TerminalColors::sixteen: return index & 15;
    case TerminalColors::indexed256: return nearest[index & 255];
    case TerminalColors::direct: return color.red << 16 | color.green << 8 | color.blue;
  }
  return index & 15;
}

void appendTerminalUpdate(const TerminalGrid& grid, TerminalView& view, std::string& out) {
  for (int row = 1; row <= textRows; ++row) {
    for (int column = 1; column <= textColumns; ++column) {
      std::size_t i = static_cast<std::size_t>((row - 1) * textColumns + (column - 1));
      const TerminalCell& cell = grid.cells[i];
      CellLook look = lookOf(cell, grid);
      // Until the cells are known every one is sent. A skipped cell leaves the view's cursor
      // behind, and appendMove makes up the gap at the next difference.
      if (view.cellsKnown && view.cells[i] == look) continue;
      appendMove(row, column, view, out);
      appendColorsOf(look, grid.colors, view, out);
      appendUtf8(out, isBlank(cell.code) ? U' ' : unicodeOfCodePage437(cell.code));
      view.cells[i] = look;
      // Past the last column the terminal may or may not have wrapped.
      view.cursorColumn = column < textColumns ? column + 1 : 0;
    }
  }
  // Set only after the full pass, when view.cells holds a look for every cell.
  view.cellsKnown = true;
}
