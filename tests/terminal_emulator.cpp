/*
 * Rebuilds the picture a terminal would show from the bytes sent to it, so that a test can compare
 * cells instead of escape sequences. Cursor, colours and modes stay in the object from one feed to
 * the next, and each printed character lands in a cell with the colours then in force. The cells
 * are read back afterwards, and showsSame judges them by look rather than by equal values.
 */
#include "tests/terminal_emulator.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "screen/code_page.h"
#include "screen/text_grid.h"

namespace {

// The lowest matching code wins, but a space is settled before the search so that no other code
// can stand for it: showsSame expects blanks as ' '.
int codeOf(char32_t c) {
  if (c == U' ') return ' ';
  for (int code = 0; code < 256; ++code) {
    if (unicodeOfCodePage437(code) == c) return code;
  }
  return '?';
}

int colorOfSgr(int n, int base, int brightBase) {
  // SGR counts red as 1 and blue as 4, the 16-colour scheme the other way round: 91 gives 8 +
  // fromAnsi[1] = 12, and 44 gives 1. The caller must have checked the range, as n indexes the
  // table.
  constexpr int fromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (n >= base && n < base + 8) return fromAnsi[n - base];
  return 8 + fromAnsi[n - brightBase];
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int columnCount, int rowCount)
    : columns(columnCount), rows(rowCount), cells(static_cast<std::size_t>(columnCount * rowCount), {0, 0, 255}) {}

const TerminalCell& EmulatedTerminal::at(int cellRow, int cellColumn) const {
  return cells[(cellRow - 1) * columns + (cellColumn - 1)];
}

std::string EmulatedTerminal::text(int cellRow, int cellColumn, int count) const {
  std::string codes;
  for (int i = 0; i < count; ++i) codes += static_cast<char>(at(cellRow, cellColumn + i).code);
  return codes;
}

std::string EmulatedTerminal::line(int cellRow) const {
  std::string codes = text(cellRow, 1, columns);
  std::replace(codes.begin(), codes.end(), '\0', ' ');
  return codes.substr(0, codes.find_last_not_of(' ') + 1);
}

void EmulatedTerminal::feed(std::string_view bytes) {
  std::size_t i = 0;
  auto byteAt = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  while (i < bytes.size()) {
    std::uint8_t b = byteAt(i);
    // Images (DCS and APC strings) draw no text.
    if (b == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == 'P' || bytes[i + 1] == '_')) {
      std::size_t end = bytes.find("\x1b\\", i + 2);
      // A string without its terminator swallows the rest of the bytes.
      i = end == std::string_view::npos ? bytes.size() : end + 2;
      continue;
    }
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t k = i + 2;
      bool privateMode = k < bytes.size() && bytes[k] == '?';
      if (privateMode) ++k;
      // Starting with one 0 keeps params[0] valid without any digits, so a bare "\x1b[m" resets
      // the colours.
      std::vector<int> params{0};
      while (k < bytes.size() && (std::isdigit(byteAt(k)) || bytes[k] == ';')) {
        if (bytes[k] == ';') params.push_back(0);
        else params.back() = params.back() * 10 + (bytes[k] - '0');
        ++k;
      }
      char final = k < bytes.size() ? bytes[k] : 0;
      i = k + 1;
      if (privateMode && (final == 'h' || final == 'l')) {
        if (params[0] == 1049) alternateScreen = final == 'h';
        if (params[0] == 25) cursorVisible = final == 'h';
      } else if (final == 'H') {
        row = params[0] ? params[0] : 1;
        column = params.size() > 1 && params[1] ? params[1] : 1;
      } else if (final == 'C') {
        column += params[0] ? params[0] : 1;
      } else if (final == 'J' && params[0] == 2) {
        std::fill(cells.begin(), cells.end(),
                  TerminalCell{' ', static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)});
      } else if (final == 'm') {
        for (int n : params) {
          if (n == 0) {
            foreground = 7;
            background = 0;
          } else if (n == 39) {
            foreground = 7;
          } else if (n == 49) {
            background = 0;
          } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
            foreground = colorOfSgr(n, 30, 90);
          } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
            background = colorOfSgr(n, 40, 100);
          }
        }
      }
      continue;
    }
    char32_t c = b;
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    // The mask keeps the payload bits of the lead byte: C3 A9 gives 3, then 3 << 6 | 0x29 =
    // U+00E9.
    if (extra) c = b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < bytes.size(); ++k) c = (c << 6) | (byteAt(i + k) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    // There is no wrap or scroll here: past the right edge the column keeps counting and
    // characters are dropped until the cursor is moved back.
    if (row >= 1 && row <= rows && column >= 1 && column <= columns) {
      cells[(row - 1) * columns + (column - 1)] = {static_cast<std::uint8_t>(codeOf(c)),
                                                          static_cast<std::uint8_t>(foreground),
                                                          static_cast<std::uint8_t>(background)};
    }
    ++column;
  }
}

bool showsSame(const TerminalCell& shown, const TerminalCell& cell) {
  if (shown.background != (cell.background & 15)) return false;
  // A blank has no visible foreground, so only its background counts.
  bool blank = cell.code == ' ' || cell.code == 0 || cell.code == 255;
  if (blank) return shown.code == ' ';
  return shown.code == cell.code && shown.foreground == (cell.foreground & 15);
}
