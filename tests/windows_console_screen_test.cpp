// The grid's terminal bytes put on a Windows console screen through the
// console's own calls, as runs of cells.
#include "screen/platform/windows/console_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "screen/code_page.h"
#include "screen/terminal/grid.h"

namespace {

// A console screen of 40 x 25 cells, as the runs leave it.
struct Screen {
  std::array<wchar_t, textColumns * textRows> characters;
  std::array<WORD, textColumns * textRows> attributes;
  // Starts with values a correct screen doesn't show: a blank the writer never reached stays L'\0'
  // and fails against the expected space.
  Screen() {
    characters.fill(L'\0');
    attributes.fill(0xFF);
  }
  // Clears first and then lays down the runs, so a clear wipes earlier writes but none of the runs
  // handed over with it.
  void apply(const ConsoleWrites& writes) {
    if (writes.cleared) {
      characters.fill(L' ');
      attributes.fill(writes.clearAttribute);
    }
    for (const ConsoleRun& run : writes.runs) {
      for (std::size_t i = 0; i < run.text.size(); ++i) {
        int x = run.x + static_cast<int>(i);
        // Runs may not wrap: three characters from x = 38 reach x = 40 and fail here, before the
        // index slips into the next row.
        ASSERT_TRUE(x < textColumns && run.y < textRows) << "a run past the grid at " << x << ", " << run.y;
        characters[static_cast<std::size_t>(run.y * textColumns + x)] = run.text[i];
        attributes[static_cast<std::size_t>(run.y * textColumns + x)] = run.attribute;
      }
    }
  }
};

// Writes the bytes in one piece, as the layer does.
void write(ConsoleScreenWriter& writer, Screen& screen, const std::string& bytes) {
  // Fresh for each call, so no earlier clear or run is applied twice; the writer and the screen
  // carry over.
  ConsoleWrites writes;
  writeTerminalBytes(writer, bytes, writes);
  screen.apply(writes);
}

void expectShowsGrid(const Screen& screen, const TerminalCells& cells, const std::string& what) {
  for (int i = 0; i < textColumns * textRows; ++i) {
    const TerminalCell& cell = cells[static_cast<std::size_t>(i)];
    wchar_t shown = screen.characters[static_cast<std::size_t>(i)];
    WORD attribute = screen.attributes[static_cast<std::size_t>(i)];
    // Codes 0, 32 and 255 must all come out as a plain space.
    bool blank = cell.code == 0 || cell.code == ' ' || cell.code == 255;
    char32_t expected = blank ? U' ' : unicodeOfCodePage437(cell.code);
    ASSERT_EQ(static_cast<char32_t>(shown), expected) << what << ", cell " << i;
    // The console's attribute bits are the 16-colour scheme's; a blank shows no foreground.
    ASSERT_EQ(attribute >> 4, cell.background & 15) << what << ", cell " << i;
    if (!blank) {
      ASSERT_EQ(attribute & 15, cell.foreground & 15) << what << ", cell " << i;
    }
  }
}

// The seed is fixed, so a failing script can be repeated. Grid, view, writer and screen last
// through a script's six steps, which tests each update on top of what the earlier ones left.
TEST(ConsoleScreen, ShowsWhatTheGridWrites) {
  std::mt19937 random(20261225);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int script = 0; script < 30; ++script) {
    TerminalGrid grid;
    TerminalView view;
    ConsoleScreenWriter writer;
    Screen screen;
    for (int step = 0; step < 6; ++step) {
      for (int n = pick(1, 8); n > 0; --n) {
        setGridColor(grid, pick(0, 15), pick(0, 2) ? std::optional<int>(pick(0, 15)) : std::nullopt);
        locateOnGrid(grid, pick(1, 25), pick(1, 40));
        std::string text;
        // Control codes below 32 stay out; a text begun near column 40 can run past the right
        // edge.
        for (int k = pick(1, 30); k > 0; --k) text += static_cast<char>(pick(32, 255));
        printOnGrid(grid, text);
      }
      std::string bytes;
      appendTerminalUpdate(grid, view, bytes);
      write(writer, screen, bytes);
      expectShowsGrid(screen, grid.cells, "script " + std::to_string(script) + ", step " + std::to_string(step));
      // A failed ASSERT leaves only the helper it stands in, so the test has to stop itself.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ConsoleScreen, ColoursResetClearAndMoves) {
  ConsoleScreenWriter writer;
  // No colour sequence below makes 0x1E, so finding it proves the reset.
  writer.defaultAttribute = writer.attribute = 0x1E;
  Screen screen;
  // Positions count from 1: 3;5 is row 2, column 4 from zero. C leaves the cursor at column 5, 2C
  // moves it to 7 for D, and E lands on 8.
  write(writer, screen, "\x1b[31;42m\x1b[2JA\x1b[0mB\x1b[3;5H\x1b[94mC\x1b[2CD\x1b[93;107mE");
  // ANSI red is 1 but the console's is 4; green is 2 in both, hence 0x24.
  EXPECT_EQ(screen.attributes[0], 0x24) << "red on green";
  EXPECT_EQ(screen.attributes[1], 0x1E) << "reset: the console's own";
  EXPECT_EQ(screen.attributes[40], 0x24) << "cleared in the colours of the moment";
  EXPECT_EQ(screen.characters[2 * 40 + 4], L'C');
  EXPECT_EQ(screen.attributes[2 * 40 + 4], 0x19) << "bright blue";
  EXPECT_EQ(screen.characters[2 * 40 + 7], L'D');
  EXPECT_EQ(screen.attributes[2 * 40 + 8], 0xFE) << "bright yellow on bright white";
  // Three bytes of UTF-8 must make one cell, U+2500.
  write(writer, screen, "\x1b[1;1H\xe2\x94\x80");
  EXPECT_EQ(screen.characters[0], L'\x2500');
}

}  // namespace
