/*
 * Centres the text grid on the terminal, or composes the centred notice that stands in for it.
 * Both take a size of 0 or less as unknown: the grid then gets no offset in that direction, and
 * the notice assumes the grid's width or a single line.
 */
#include "screen/terminal/placement.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "screen/terminal/escapes.h"
#include "screen/text_grid.h"

namespace {

// Space left around the grid in one direction; -1 when it does not fit.
int room(int cells, int needed) {
  if (cells <= 0) return 0;
  return cells >= needed ? cells - needed : -1;
}

// "80 x 24" as one word, kept on one line.
std::string sizeWord(int columns, int rows) {
  std::string word;
  appendDecimal(word, columns);
  word += " x ";
  appendDecimal(word, rows);
  return word;
}

// The words in lines of at most width characters; a longer word is cut.
std::vector<std::string> wrapped(const std::vector<std::string>& words, int width) {
  std::vector<std::string> lines;
  std::string line;
  auto limit = static_cast<std::size_t>(width);
  for (std::string_view word : words) {
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    // The line is empty whenever this cuts, as a word over the limit has just flushed it, so the
    // pieces stay in order. The width must be at least 1 for the loop to end.
    for (; word.size() > limit; word.remove_prefix(limit)) lines.emplace_back(word.substr(0, limit));
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

GridPlacement placeGrid(TerminalSize size) {
  int rowsLeft = room(size.rows, textRows);
  int columnsLeft = room(size.columns, textColumns);
  if (rowsLeft < 0 || columnsLeft < 0) return {false, 0, 0};
  return {true, rowsLeft / 2, columnsLeft / 2};
}

void appendSizeNotice(TerminalSize size, TerminalSize needed, std::string& out) {
  int width = size.columns > 0 ? size.columns : textColumns;
  std::vector<std::string> lines =
      wrapped({"The", "game", "needs", "a", "terminal", "of", sizeWord(needed.columns, needed.rows), "characters;", "this",
               "one", "is", sizeWord(size.columns, size.rows) + "."},
              width);
  int shown = std::min(static_cast<int>(lines.size()), std::max(size.rows, 1));
  // On 30 x 10 with 40 x 25 needed, the text wraps to three lines, so top is 3; the first has 28
  // characters, so left is 1 and the cursor goes to row 4, column 2.
  int top = std::max(size.rows - shown, 0) / 2;
  for (int i = 0; i < shown; ++i) {
    int left = std::max(width - static_cast<int>(lines[i].size()), 0) / 2;
    appendCursorTo(out, top + i + 1, left + 1);
    out += lines[i];
  }
}
