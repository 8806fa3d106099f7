/*
 * Checks the terminal's text grid in two stages. First the same steps run on the graphics screen
 * and on a grid, whose cursor state and drawn pixels must agree, which makes the graphics screen
 * the reference for the printing rules. Then changes to a grid go through appendTerminalUpdate
 * into an emulated terminal, where the tests look at the exact bytes, their number, or the cells
 * that result. The view must live as long as its terminal, since later updates are differences
 * from earlier ones.
 */
#include "screen/terminal/grid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/code_page.h"
#include "screen/display.h"
#include "screen/font.h"
#include "screen/text.h"
#include "tests/terminal_emulator.h"
#include "screen/screen_state.h"

namespace {

// One text operation, applied alike to the graphics screen and to a grid.
struct Step {
  enum Kind { print, locate, color, clear } kind;
  std::string bytes;
  // Row and column for locate, foreground and background for color; a negative background means
  // none is given.
  int a = 0, b = 0;
};

void applyToScreen(const Step& step) {
  switch (step.kind) {
    case Step::print: printString(step.bytes, false); break;
    case Step::locate: locateCursor(step.a, step.b); break;
    case Step::color: setTextColor(step.a, step.b >= 0 ? std::optional<int>(step.b) : std::nullopt); break;
    case Step::clear: clearScreen(); break;
  }
}

void applyToGrid(TerminalGrid& grid, const Step& step) {
  switch (step.kind) {
    case Step::print: printOnGrid(grid, step.bytes); break;
    case Step::locate: locateOnGrid(grid, step.a, step.b); break;
    case Step::color: setGridColor(grid, step.a, step.b >= 0 ? std::optional<int>(step.b) : std::nullopt); break;
    case Step::clear: clearGrid(grid); break;
  }
}

// The grid's cell drawn with the font equals the graphics screen's cell.
::testing::AssertionResult screenShowsGrid(const TerminalGrid& grid) {
  for (int row = 1; row <= textRows; ++row) {
    for (int column = 1; column <= textColumns; ++column) {
      const TerminalCell& cell = grid.cells[(row - 1) * textColumns + column - 1];
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          // The highest bit of a glyph row is its leftmost pixel. For row 2, column 3, the bit at
          // y 1, x 0 belongs to pixel row 9, pixel column 16.
          bool set = fontGlyphs[cell.code][y] & (0x80 >> x);
          std::uint8_t expected = set ? cell.foreground : cell.background;
          std::uint8_t actual = graphicsScreen->frame[((row - 1) * 8 + y) * screenWidth + (column - 1) * 8 + x];
          if (actual != expected)
            return ::testing::AssertionFailure() << "cell " << row << "," << column << " differs";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameTextGrid(const TextGrid& grid, const TextGrid& screen) {
  if (grid.cursorRow == screen.cursorRow && grid.cursorColumn == screen.cursorColumn &&
      grid.scrollPending == screen.scrollPending && grid.foregroundColor == screen.foregroundColor &&
      grid.backgroundColor == screen.backgroundColor)
    return ::testing::AssertionSuccess();
  // The message leaves the colours out: if both cursors read the same here, it is a colour that
  // differs.
  return ::testing::AssertionFailure() << "grid cursor " << grid.cursorRow << "," << grid.cursorColumn
                                       << (grid.scrollPending ? " pending" : "") << ", screen cursor "
                                       << screen.cursorRow << "," << screen.cursorColumn
                                       << (screen.scrollPending ? " pending" : "");
}

class GridAgainstScreen : public ::testing::Test {
 protected:
  void SetUp() override { setScreenMode(13); }
  void TearDown() override { setScreenMode(0); }

  void check(const std::vector<Step>& steps, const std::string& name) {
    // Each script needs the screen in its starting state again, because it is compared with a
    // newly made grid.
    setScreenMode(13);
    TerminalGrid grid;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      applyToScreen(steps[i]);
      applyToGrid(grid, steps[i]);
      // Comparing after each step names the first one that goes wrong; the slower pixel comparison
      // waits for the end.
      ASSERT_TRUE(sameTextGrid(grid.text, graphicsScreen->text)) << name << ", after step " << i;
    }
    ASSERT_TRUE(screenShowsGrid(grid)) << name;
  }
};

Step print(std::string bytes) { return {Step::print, std::move(bytes)}; }
Step locate(int row, int column) { return {Step::locate, {}, row, column}; }
Step color(int foreground, int background = -1) { return {Step::color, {}, foreground, background}; }

// The cursor rules of the graphics screen hold on the grid: wrap, pending
// scroll, CR and LF, the control characters, locate's ranges.
TEST_F(GridAgainstScreen, EdgeCasesOfPrinting) {
  // As long as a row is wide, so the last letter falls in column 40, where wrapping and the
  // pending scroll are decided.
  const std::string forty(40, 'W');
  const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
      {"title letter with newline", {locate(12, 4), print("U\r\n")}},
      {"40 from row 24", {locate(24, 1), print(forty)}},
      {"40 from row 25 leaves a pending scroll", {locate(1, 1), print("TOP"), locate(25, 1), print(forty)}},
      {"locate cancels the pending scroll", {locate(25, 1), print(forty), locate(3, 3), print("X")}},
      {"print after pending scrolls first", {locate(1, 1), print("TOP"), locate(25, 1), print(forty), print("Y")}},
      {"newline on row 25 scrolls at once", {locate(2, 1), print("R2"), locate(25, 5), print("A\r\n")}},
      {"lone LF goes to column 1", {locate(5, 10), print("AB\nCD")}},
      {"CR only", {locate(5, 10), print("ABC\rD")}},
      {"tab and backspace", {locate(7, 1), print("A\tB\x08\x08" "C"), locate(7, 39), print("\tZ")}},
      {"wrap in the middle of a print", {locate(10, 38), print("ABCDEF")}},
      {"long print scrolls several rows", {locate(1, 1), print("FIRST"), locate(24, 1), print(std::string(130, 'L') + "\r\n")}},
      {"locate zero keeps a coordinate", {locate(6, 6), locate(0, 20), print("P"), locate(9, 0), print("Q")}},
      {"locate outside does nothing", {locate(6, 6), locate(26, 1), locate(1, 41), locate(-1, 3), print("R")}},
      {"colours low 8 bits", {color(271, 300), print("C"), color(7), print("D")}},
      {"clear keeps colours", {color(3, 1), print("ABC"), Step{Step::clear, {}}, print("E")}},
      {"code page bytes", {locate(3, 3), print("\x01\x7f\x80\xdb\xff")}},
  };
  // A failed ASSERT leaves check but not this loop, so the remaining cases still run and report
  // under their own names.
  for (const auto& [name, steps] : cases) check(steps, name);
}

TEST_F(GridAgainstScreen, RandomScripts) {
  // The fixed seed makes a failing script come back on the next run, so its number in the message
  // is enough to find it.
  std::mt19937 random(20240611);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const char pieces[] = "ABCXYZ \r\n\t\x08";
  for (int script = 0; script < 60; ++script) {
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) {
      int kind = pick(0, 9);
      // Of ten kinds, five print, three locate, one sets colours and one clears, so text builds up
      // and scrolls between clears.
      if (kind < 5) {
        std::string bytes;
        // The array holds 11 characters and the closing NUL, so sizeof is 12 and the last index
        // wanted is 10.
        for (int n = pick(0, 50); n > 0; --n) bytes += pieces[pick(0, sizeof pieces - 2)];
        steps.push_back(print(bytes));
      } else if (kind < 8) {
        // The ranges reach one past each edge and include 0, so ignored moves and kept coordinates
        // are mixed in with valid ones.
        steps.push_back(locate(pick(-1, 26), pick(-1, 41)));
      } else if (kind < 9) {
        steps.push_back(color(pick(0, 20), pick(0, 3) == 0 ? pick(0, 5) : -1));
      } else {
        steps.push_back(Step{Step::clear, {}});
      }
    }
    check(steps, "script " + std::to_string(script));
    // ASSERT inside check returns only from check; without this line the later scripts would run
    // on after a failure.
    if (HasFatalFailure()) return;
  }
}

// A grid whose first update has been written: what the terminal shows is known.
struct Written {
  TerminalGrid grid;
  TerminalView view;
  EmulatedTerminal terminal;

  // The members are already built when the body runs, so the first full paint reaches the terminal
  // before a test touches the grid.
  Written() { update(); }
  std::string update() {
    std::string out;
    appendTerminalUpdate(grid, view, out);
    // Every update has to be fed, or the terminal would fall behind what the view takes it to
    // show.
    terminal.feed(out);
    return out;
  }
};

// The emulator starts with background 255, which no grid cell can match, so a cell the first
// update left out fails here.
TEST(TerminalUpdate, FirstUpdatePaintsTheWholeGrid) {
  Written w;
  for (int row = 1; row <= textRows; ++row)
    for (int column = 1; column <= textColumns; ++column)
      ASSERT_TRUE(showsSame(w.terminal.at(row, column), TerminalCell{})) << row << "," << column;
}

TEST(TerminalUpdate, NothingChangedWritesNothing) {
  Written w;
  EXPECT_EQ(w.update(), "");
  // The same text printed again in place, as the title screen does every frame.
  for (int i = 0; i < 3; ++i) {
    locateOnGrid(w.grid, 12, 4);
    printOnGrid(w.grid, "ULTIMATE");
    w.update();
  }
  EXPECT_EQ(w.update(), "");
  // A blank in another foreground colour looks the same.
  locateOnGrid(w.grid, 12, 12);
  // The empty background leaves the grid's background alone. The blank goes to column 12, just
  // after the eight letters from column 4, where a blank already stood.
  setGridColor(w.grid, 9, {});
  printOnGrid(w.grid, " ");
  EXPECT_EQ(w.update(), "");
}

TEST(TerminalUpdate, WritesOnlyTheChangedCells) {
  Written w;
  locateOnGrid(w.grid, 12, 10);
  printOnGrid(w.grid, "A");
  // Colour 15 goes out as 97; the background is not sent, because the terminal already has it.
  EXPECT_EQ(w.update(), "\x1b[12;10H\x1b[97mA");
  setGridColor(w.grid, 2, {});
  printOnGrid(w.grid, "B");
  EXPECT_EQ(w.update(), "\x1b[32mB") << "the cursor is already there";
  locateOnGrid(w.grid, 12, 13);
  printOnGrid(w.grid, "C");
  EXPECT_EQ(w.update(), "\x1b[C" "C") << "a short step right";
  locateOnGrid(w.grid, 12, 20);
  printOnGrid(w.grid, "D");
  locateOnGrid(w.grid, 3, 1);
  setGridColor(w.grid, 12, 1);
  printOnGrid(w.grid, "E");
  // D was printed first but lies lower, so E on row 3 precedes it. Colours 12 on 1 become 91;44,
  // and D then needs both of its own colours again.
  EXPECT_EQ(w.update(), "\x1b[3;1H\x1b[91;44mE\x1b[12;20H\x1b[32;40mD") << "top to bottom";
  // Code page 437 goes out as UTF-8.
  locateOnGrid(w.grid, 5, 1);
  printOnGrid(w.grid, "\x82\x01");
  // The grid still prints in 12 on 1, but the last colours sent were those of D, so they must be
  // sent anew.
  EXPECT_EQ(w.update(), "\x1b[5;1H\x1b[91;44m\xc3\xa9\xe2\x98\xba");
}

TEST(TerminalUpdate, ColourShiftOfTheTitleRewritesOnlyItsLetters) {
  const std::string title = "ULTIMATE PAPER PIGMENT SEPARATION";
  Written w;
  auto drawTitle = [&](int start) {
    int letterColor = start;
    for (std::size_t p = 0; p < title.size(); ++p) {
      locateOnGrid(w.grid, 12, static_cast<int>(p) + 4);
      setGridColor(w.grid, letterColor, {});
      printOnGrid(w.grid, title.substr(p, 1) + "\r\n");
      // Colours count down and go from 1 back to 14, on blanks too. Start 1 gives 1, 14, 13 and
      // start 2 gives 2, 1, 14, so every letter changes its colour between the two drawings.
      if (--letterColor == 0) letterColor = 14;
    }
  };
  drawTitle(1);
  w.update();
  drawTitle(2);
  std::string out = w.update();
  // 30 letters, each with its colour; the 3 blanks are skipped.
  EXPECT_LE(out.size(), 30u * 7 + 3 * 3 + 8) << out;
  // Few bytes alone would not prove the result right, so the letters and blanks of row 12 are also
  // compared with the grid.
  for (int column = 4; column <= 36; ++column)
    EXPECT_TRUE(showsSame(w.terminal.at(12, column), w.grid.cells[11 * textColumns + column - 1])) << column;
}

TEST(TerminalUpdate, RandomChangesReachTheTerminal) {
  std::mt19937 random(7);
  Written w;
  for (int round = 0; round < 200; ++round) {
    for (int n = std::uniform_int_distribution<int>(0, 20)(random); n > 0; --n) {
      locateOnGrid(w.grid, std::uniform_int_distribution<int>(1, 25)(random),
                   std::uniform_int_distribution<int>(1, 40)(random));
      setGridColor(w.grid, std::uniform_int_distribution<int>(0, 15)(random),
                   std::uniform_int_distribution<int>(0, 15)(random));
      // All byte values are drawn, control characters included, so a newline on row 25 can scroll
      // the whole grid within a round.
      printOnGrid(w.grid, std::string(1, static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random))));
    }
    w.update();
    // Both cell lists run row by row at the same width, so one index serves both. Going through
    // the whole list also catches a write that strayed to an unchanged cell.
    for (std::size_t i = 0; i < w.grid.cells.size(); ++i)
      ASSERT_TRUE(showsSame(w.terminal.cells[i], w.grid.cells[i])) << "round " << round << ", cell " << i;
  }
}

}  // namespace
