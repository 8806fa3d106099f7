#pragma once
// The print call's cursor rules, one algorithm for both text surfaces: the
// graphics screen and the terminal's grid. A surface has `TextGrid& text`,
// `putGlyph(code)`, which writes the cell under the cursor, and
// `scrollUp(rows)`, which moves the text window's contents up by that many
// rows (at most the window's height) and blanks the uncovered ones.
#include <cstdint>
#include <string_view>

#include "screen/platform.h"
#include "screen/text_grid.h"

namespace printDetail {

template <class Surface>
void scrollBy(Surface& surface, int rows) {
  TextGrid& text = surface.text;
  int height = text.windowBottom - text.windowTop + 1;
  surface.scrollUp(rows < height ? rows : height);
  text.cursorRow = text.windowBottom;
}

template <class Surface>
void putCharacter(Surface& surface, std::uint8_t code) {
  TextGrid& text = surface.text;
  if (text.cursorRow > text.windowBottom) scrollBy(surface, text.cursorRow - text.windowBottom);
  surface.putGlyph(code);
  if (++text.cursorColumn > textColumns) {
    text.cursorColumn = 1;
    ++text.cursorRow;
  }
}

}  // namespace printDetail

// One print call: CR, LF, BEL, BS and TAB act, every other byte is a character.
template <class Surface>
void printCall(Surface& surface, std::string_view bytes) {
  TextGrid& text = surface.text;
  if (text.scrollPending) {
    text.scrollPending = false;
    printDetail::scrollBy(surface, 1);
    text.cursorColumn = 1;
  }
  // Whether the cursor last left its row by wrapping rather than by CR or LF:
  // a wrap off the bottom row waits for the next print before scrolling.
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
          printDetail::putCharacter(surface, ' ');
        } while ((text.cursorColumn - 1) % 8 != 0);
        wrapped = text.cursorColumn == 1;
        break;
      default:
        printDetail::putCharacter(surface, code);
        wrapped = text.cursorColumn == 1;
        break;
    }
  }
  if (text.cursorRow <= text.windowBottom) return;
  if (wrapped) {
    text.cursorRow = text.windowBottom;
    text.cursorColumn = textColumns;
    text.scrollPending = true;
  } else {
    printDetail::scrollBy(surface, text.cursorRow - text.windowBottom);
  }
}

// 0 keeps a coordinate; any other value outside the grid leaves the cursor.
inline void moveCursor(TextGrid& text, int row, int column) {
  text.scrollPending = false;
  if (row < 0 || row > textRows || column < 0 || column > textColumns) return;
  if (row != 0) text.cursorRow = row;
  if (column != 0) text.cursorColumn = column;
}

// Cursor top-left, nothing pending; the caller blanks the cells.
inline void homeCursor(TextGrid& text) {
  text.cursorRow = 1;
  text.cursorColumn = 1;
  text.scrollPending = false;
}
