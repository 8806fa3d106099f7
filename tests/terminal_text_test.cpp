/*
 * Plays the game's text output on the headless platform and reads the bytes it would send to a
 * terminal back through an emulated one. Printing only changes a grid in memory; a terminal cycle
 * then turns the changes into output and moves typed bytes into the key buffer. Everything runs
 * through the global headless state, so a test describes window, terminal and size first, then
 * sets mode 13, which decides where the game is shown, and goes back to mode 0 before resetting.
 * Further tests cover where the grid is placed, the notice for a small terminal, and the questions
 * put to a terminal before picture or text is chosen.
 */
#include "screen/terminal/terminal_text.h"

#include "screen/text_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/display.h"
#include "screen/display_thread.h"
#include "screen/display_wake.h"
#include "screen/input.h"
#include "screen/layer.h"
#include "screen/platform/headless/headless.h"
#include "screen/terminal/key_decoder.h"
#include "screen/terminal/placement.h"
#include "screen/text.h"
#include "tests/terminal_emulator.h"
#include "screen/screen_state.h"

namespace {

// The game without a window, in a terminal on both sides.
class TerminalText : public ::testing::Test {
 protected:
  // The order matters: resetHeadless would undo the settings after it, and setScreenMode(13) acts
  // on them when it takes the terminal. The key buffer is emptied because it outlives a single
  // test.
  void SetUp() override {
    resetHeadless();
    headless.windowAvailable = false;
    headless.terminalPresent = true;
    resetKeyBuffer();
    setScreenMode(13);
  }
  void TearDown() override {
    setScreenMode(0);
    resetHeadless();
  }
  // One terminal cycle after the virtual clock has moved on by seconds.
  void cycle(double seconds = 0.01) {
    headless.clock = headless.clock + seconds;
    runTerminalCycle();
  }
  // Replays all output since it was last cleared into a new emulator, so the result is what a user
  // would see now, not just the last cycle's changes.
  EmulatedTerminal shown() {
    EmulatedTerminal terminal;
    terminal.feed(headless.terminalOutput);
    return terminal;
  }
};

TEST_F(TerminalText, TextGoesToTheTerminalAtTheWindowsPositions) {
  EXPECT_EQ(graphicsScreen, nullptr);
  EXPECT_EQ(liveTextSurface, &terminalGridSurface);
  EXPECT_TRUE(headless.terminalTaken);
  printCentered(14, "PRESS ANY KEY TO START");
  setTextColor(15);
  locateCursor(1, 1);
  printString("SCORE", false);
  printNumber(-120, true);
  EXPECT_EQ(headless.terminalOutput, "") << "nothing goes out between cycles";
  cycle();
  EmulatedTerminal terminal = shown();
  std::string row14, row1;
  // The 22 characters centred in 40 columns cover columns 10 to 31. In row 1 the number follows
  // SCORE directly, as a minus sign takes the place of the leading blank, and it ends with a blank
  // of its own. Column 11 was never printed to and still arrives as a blank.
  for (int column = 10; column <= 31; ++column) row14 += static_cast<char>(terminal.at(14, column).code);
  for (int column = 1; column <= 11; ++column) row1 += static_cast<char>(terminal.at(1, column).code);
  EXPECT_EQ(row14, "PRESS ANY KEY TO START");
  EXPECT_EQ(row1, "SCORE-120  ");
  EXPECT_EQ(terminal.at(14, 10).foreground, 15);
  EXPECT_EQ(terminal.at(14, 10).background, 0);

  clearScreen();
  cycle();
  EXPECT_EQ(shown().at(14, 10).code, ' ');
  std::size_t length = headless.terminalOutput.size();
  cycle();
  EXPECT_EQ(headless.terminalOutput.size(), length) << "an unchanged grid writes nothing";
}

// As on the graphics screen: the terminal thread is woken for the first
// change after a quiet cycle, not while the game prints without pause.
TEST_F(TerminalText, AChangeAfterAQuietCycleWakesTheTerminalThread) {
  printString("A", false);
  cycle();
  // Called for its effect: it takes a wake that may be left from the first print, so that the
  // checks below see only new ones.
  takeWakeForChange();
  printString("B", false);
  EXPECT_FALSE(takeWakeForChange()) << "the game printed before the last cycle";
  cycle();
  // The first of these two cycles still sends the B. Only the second finds nothing changed, and
  // that makes it the quiet cycle the next print is measured against.
  cycle();
  locateCursor(5, 5);
  EXPECT_FALSE(takeWakeForChange()) << "a cursor move shows nothing";
  printString("C", false);
  EXPECT_TRUE(takeWakeForChange()) << "the first print after a quiet cycle";
  clearScreen();
  EXPECT_FALSE(takeWakeForChange()) << "woken once";
}

TEST_F(TerminalText, TypedKeysReachTheKeyBuffer) {
  // A plain key, the up arrow, Ctrl with the left arrow, and an e with acute accent in UTF-8. The
  // game reads arrows as a zero byte and a scan code, and the accented letter as the single byte
  // 0x82 of code page 437.
  headless.terminalTyped += "6\x1b[A\x1b[1;5D\xc3\xa9";
  cycle();
  EXPECT_EQ(readKey(), "6");
  // Built from a list of characters, because a string literal would end at the leading zero byte.
  EXPECT_EQ(readKey(), std::string({'\0', 72}));
  EXPECT_EQ(readKey(), std::string({'\0', 115}));
  EXPECT_EQ(readKey(), "\x82");
  EXPECT_EQ(readKey(), "");

  headless.terminalTyped += "\x1b";
  cycle();
  EXPECT_EQ(readKey(), "") << "Esc waits for the rest of a sequence";
  // Virtual time is what settles it: an Esc byte may be the start of an arrow key's sequence, and
  // only once escapeTimeout has passed with nothing after it does it count as the key itself.
  cycle(2 * escapeTimeout);
  EXPECT_EQ(readKey(), "\x1b");
}

TEST_F(TerminalText, WaitForKeyEndsWithATypedKey) {
  int polls = 0;
  // No terminal thread is relied on here, so the hook runs a terminal cycle at each poll and types
  // the key at the fifth. A count of exactly 5 shows that the wait ends with the poll that brought
  // the key, neither earlier nor later.
  headless.pollHook = [&] {
    if (++polls == 5) headless.terminalTyped += "x";
    runTerminalCycle();
  };
  waitForKey();
  EXPECT_EQ(polls, 5);
  EXPECT_EQ(readKey(), "x") << "waitForKey leaves the key in the buffer";
}

TEST_F(TerminalText, QuittingLeavesTheConsoleClearedInTheTerminalsOwnColours) {
  setTextColor(14);
  printCentered(12, "FINISH!");
  cycle();
  // The game's quit.
  setScreenMode(0);
  setConsoleSize(80, 25);
  setTextColor(7);
  EXPECT_FALSE(headless.terminalTaken);
  EXPECT_NE(liveTextSurface, &terminalGridSurface);
  const std::string& out = headless.terminalOutput;
  // The sequence with 39 selects the terminal's own foreground colour. It has to be the last thing
  // written, or the shell would go on in a colour of the game.
  EXPECT_TRUE(out.ends_with("\x1b[39m")) << "nothing of the grid's colours comes after the quit's";
  EmulatedTerminal terminal = shown();
  for (const TerminalCell& cell : terminal.cells) ASSERT_EQ(cell.code, ' ');
  EXPECT_EQ(terminal.row, 1);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(terminal.foreground, 7);
}

TEST(GridPlacement, CentredWhereItFitsNowhereWhereItDoesNot) {
  struct Case {
    TerminalSize size;
    GridPlacement expected;
  };
  // The offsets are half of what is left beside the 40 x 25 grid, rounded down: 100 x 40 gives (40
  // - 25) / 2 = 7 rows and (100 - 40) / 2 = 30 columns, and 41 x 26 gives 0 and 0. A single
  // missing row or column means no fit. A size of 0 is taken as unknown and not as too small, so
  // the grid is placed at offset 0 in that direction.
  const Case cases[] = {
      {{40, 25}, {true, 0, 0}},   {{80, 25}, {true, 0, 20}},  {{100, 40, 800, 640}, {true, 7, 30}},
      {{41, 26}, {true, 0, 0}},   {{80, 24}, {false, 0, 0}},  {{39, 50}, {false, 0, 0}},
      {{0, 0}, {true, 0, 0}},     {{120, 0}, {true, 0, 40}},
  };
  for (const Case& c : cases) {
    GridPlacement placed = placeGrid(c.size);
    EXPECT_EQ(placed.fits, c.expected.fits) << c.size.columns << " x " << c.size.rows;
    EXPECT_EQ(placed.rowOffset, c.expected.rowOffset) << c.size.columns << " x " << c.size.rows;
    EXPECT_EQ(placed.columnOffset, c.expected.columnOffset) << c.size.columns << " x " << c.size.rows;
  }
}

// Where the text of the terminal's rows is found, blanks cut off.
std::vector<std::string> shownLines(const EmulatedTerminal& terminal) {
  // The list starts at 0 and the terminal's rows at 1, so row 12 is lines[11].
  std::vector<std::string> lines;
  for (int row = 1; row <= terminal.rows; ++row) lines.push_back(terminal.line(row));
  return lines;
}

TEST_F(TerminalText, TooSmallATerminalShowsTheSizeNeededAndTheGameGoesOn) {
  headless.terminalSize = {80, 24};
  printCentered(12, "ULTIMATE PAPER PIGMENT SEPARATION");
  cycle();
  EmulatedTerminal small(80, 24);
  small.feed(headless.terminalOutput);
  std::vector<std::string> lines = shownLines(small);
  // In 80 columns the notice fits on one line: its 69 characters leave 11 blanks, 5 of them on the
  // left. It stands in row 12 of 24, and the title printed to the same row of the grid must not
  // show.
  EXPECT_EQ(lines[11], "     The game needs a terminal of 40 x 25 characters; this one is 80 x 24.");
  for (int row = 1; row <= 24; ++row) {
    if (row != 12) {
      EXPECT_EQ(lines[row - 1], "") << "row " << row;
    }
  }

  // The game is not stopped by the notice, so keys must still get through to it.
  headless.terminalTyped += "x";
  cycle();
  EXPECT_EQ(readKey(), "x");
  clearScreen();
  printCentered(25, "(PRESS ESC TO QUIT)");
  std::size_t length = headless.terminalOutput.size();
  cycle();
  EXPECT_EQ(headless.terminalOutput.size(), length) << "nothing of the grid while it does not fit";

  // Grown larger than the grid: the grid whole, centred, the notice gone.
  headless.terminalSize = {100, 35};
  // The cycle after the resize has to remove the old notice and send the whole grid, including the
  // line printed while nothing could be shown.
  cycle();
  EmulatedTerminal large(100, 35);
  large.feed(headless.terminalOutput);
  lines = shownLines(large);
  // The grid is moved by (35 - 25) / 2 = 5 rows and (100 - 40) / 2 = 30 columns. The 19 characters
  // start at column 12 of the grid, so 30 + 11 blanks come before them.
  EXPECT_EQ(lines[29], std::string(30 + 11, ' ') + "(PRESS ESC TO QUIT)") << "row 25 of the grid, 5 rows down";
  for (int row = 1; row <= 35; ++row) {
    if (row != 30) {
      EXPECT_EQ(lines[row - 1], "") << "row " << row;
    }
  }
  for (int row = 6; row <= 30; ++row) {
    EXPECT_EQ(large.at(row, 31).background, 0) << "the grid's black starts at column 31, row " << row;
    EXPECT_EQ(large.at(row, 70).background, 0) << "and ends at column 70, row " << row;
  }
}

// However small the terminal, the notice stays inside it: nothing wraps or scrolls.
TEST(SizeNotice, StaysInsideTheTerminal) {
  for (TerminalSize size : {TerminalSize{1, 1}, TerminalSize{5, 3}, TerminalSize{20, 2}, TerminalSize{39, 80}}) {
    std::string out;
    appendSizeNotice(size, {textColumns, textRows}, out);
    // The emulator is 10 cells larger each way than the size the notice is made for. Text that
    // runs over the edge then lands in a cell where it can be found, instead of being wrapped or
    // lost.
    EmulatedTerminal roomy(size.columns + 10, size.rows + 10);
    roomy.feed(out);
    int written = 0;
    for (int row = 1; row <= roomy.rows; ++row) {
      for (int column = 1; column <= roomy.columns; ++column) {
        // Code 0 marks a cell nothing was written to. The count of the others keeps an empty
        // notice from passing.
        if (roomy.at(row, column).code == 0) continue;
        ++written;
        EXPECT_TRUE(row <= size.rows && column <= size.columns)
            << size.columns << " x " << size.rows << ": written at " << row << ", " << column;
      }
    }
    EXPECT_GT(written, 0) << size.columns << " x " << size.rows;
  }
}

// Nothing to show the game on: running on unseen would look like a hang.
TEST(TerminalTextWithoutTerminal, SaysWhyAndEndsWithStatus1) {
  char program[] = "/usr/games/pigment-separation";
  char* argv[] = {program, nullptr};
  // The message is expected to start with the last part of the path given here, without its
  // directories.
  startUpLayer(1, argv);
  resetHeadless();
  headless.windowAvailable = false;
  headless.windowFailure = "no X server at :99";
  // The exit happens in a child process, so the test program itself goes on and has to reset the
  // headless state below. The pattern is anchored at both ends, which allows no other text on
  // standard error.
  EXPECT_EXIT(setScreenMode(13), ::testing::ExitedWithCode(1),
              "^pigment-separation: no window could be opened \\(no X server at :99\\), and standard output is not "
              "a terminal to play in\n$");
  resetHeadless();
}

TEST(TerminalTextWithWindow, TerminalIsLeftAlone) {
  resetHeadless();
  headless.terminalPresent = true;
  // Both a window and a terminal are there, and the window wins: the terminal is not taken and not
  // a byte is written to it.
  setScreenMode(13);
  EXPECT_NE(graphicsScreen, nullptr);
  EXPECT_NE(liveTextSurface, &terminalGridSurface);
  EXPECT_FALSE(headless.terminalTaken);
  printCentered(12, "TITLE");
  EXPECT_EQ(headless.terminalOutput, "");
  setScreenMode(0);
  resetHeadless();
}

// Taking the terminal asks once what it shows; the replies decide between
// the picture and the text, and never reach the game as keys.
TEST(TerminalQuery, RepliesChooseThePictureOrTheText) {
  struct Case {
    const char* name;
    TerminalImages told;
    std::string replies;
    TerminalSize size;
    bool picture;
  };
  const TerminalSize pixels{120, 50, 724, 654}, noPixels{120, 50, 0, 0};
  // Attribute 4 in the reply ending in c stands for sixel, so the third case, which lacks it,
  // falls back to text; the 64 at its start does not count. Kitty answers the image question with
  // OK. The reply ending in t gives the text area as height and then width, 600 x 800 pixels, and
  // makes up for a missing pixel size, without which no picture can be placed.
  const Case cases[] = {
      {"kitty", TerminalImages::unknown, "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", pixels, true},
      {"sixel", TerminalImages::unknown, "\x1b[?63;1;2;4;6;9;15;16;22;28c", pixels, true},
      {"neither", TerminalImages::unknown, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", pixels, false},
      {"no answer at all", TerminalImages::unknown, "", pixels, false},
      {"sixel, but no pixel size anywhere", TerminalImages::unknown, "\x1b[?63;4c", noPixels, false},
      {"the pixel size in a reply", TerminalImages::unknown, "\x1b_Gi=31;OK\x1b\\\x1b[4;600;800t\x1b[?62;c",
       noPixels, true},
      {"told none: not asked", TerminalImages::none, "", pixels, false},
      {"told sixel: not asked", TerminalImages::sixel, "", pixels, true},
  };
  for (const Case& c : cases) {
    resetHeadless();
    resetKeyBuffer();
    headless.windowAvailable = false;
    headless.terminalPresent = true;
    headless.terminalImages = c.told;
    headless.terminalSize = c.size;
    // A key typed before the replies and one after: both reach the game.
    headless.terminalTyped = "5" + c.replies + "6";
    // The clock is virtual, so this measures how long the game would wait. The limit also holds
    // where no reply ever comes.
    double before = headless.clock;
    setScreenMode(13);
    bool asked = headless.terminalOutput.find("\x1b[c") != std::string::npos;
    EXPECT_EQ(asked, c.told == TerminalImages::unknown) << c.name;
    EXPECT_EQ(graphicsScreen != nullptr, c.picture) << c.name;
    EXPECT_EQ(liveTextSurface, c.picture ? &graphicsTextSurface : &terminalGridSurface) << c.name;
    EXPECT_LT(headless.clock - before, 0.25) << c.name << ": the wait for replies is short";
    // Keys are taken in by whichever cycle serves the screen chosen, so the matching one has to
    // run before the buffer is read.
    if (!c.picture) runTerminalCycle();
    if (c.picture) runDisplayCycle();
    EXPECT_EQ(readKey(), "5") << c.name;
    EXPECT_EQ(readKey(), "6") << c.name;
    EXPECT_EQ(readKey(), "") << c.name << ": nothing of the replies";
    setScreenMode(0);
  }
  resetHeadless();
}

// Images told rather than asked still need the pixel size: where the system
// gives none, that alone is asked (and the attributes that end the wait).
TEST(TerminalQuery, ToldImagesAskOnlyAMissingPixelSize) {
  struct Case {
    const char* name;
    TerminalImages told;
    std::string replies;
    TerminalSize size;
    bool asked;
    bool picture;
  };
  const TerminalSize pixels{120, 50, 724, 654}, noPixels{120, 50, 0, 0};
  const std::string pixelReply = "\x1b[4;600;800t\x1b[?62;c";
  // Only the missing pixel size leads to a question, also when the kind of images is given. If no
  // reply brings it, the game falls back to text although sixel was told.
  const Case cases[] = {
      {"kitty, the pixel size in a reply", TerminalImages::kitty, pixelReply, noPixels, true, true},
      {"sixel, the pixel size in a reply", TerminalImages::sixel, pixelReply, noPixels, true, true},
      {"sixel, no reply", TerminalImages::sixel, "", noPixels, true, false},
      {"kitty, the pixels from the system", TerminalImages::kitty, "", pixels, false, true},
  };
  for (const Case& c : cases) {
    resetHeadless();
    resetKeyBuffer();
    headless.windowAvailable = false;
    headless.terminalPresent = true;
    headless.terminalImages = c.told;
    headless.terminalSize = c.size;
    headless.terminalTyped = c.replies;
    double before = headless.clock;
    setScreenMode(13);
    const std::string& out = headless.terminalOutput;
    // The sequence with 14t asks for the text area in pixels, and the one with c for the
    // attributes. Both must be sent or both left out.
    EXPECT_EQ(out.find("\x1b[14t") != std::string::npos, c.asked) << c.name;
    EXPECT_EQ(out.find("\x1b[c") != std::string::npos, c.asked) << c.name;
    EXPECT_EQ(out.find("\x1b_Gi=31"), std::string::npos) << c.name << ": the images are not asked";
    EXPECT_EQ(graphicsScreen != nullptr, c.picture) << c.name;
    EXPECT_LT(headless.clock - before, 0.25) << c.name << ": the wait for replies is short";
    setScreenMode(0);
  }
  resetHeadless();
}

// Without a graphics screen no palette is set: the text takes the default
// palette's colours, exactly where the terminal takes 256 or 24-bit colour.
TEST_F(TerminalText, ColoursOfTheDefaultPaletteWithDirectAnd256Colours) {
  struct Case {
    TerminalColors colors;
    // Colour 14, (255, 255, 85) in the default palette.
    const char* expected;
  };
  // With 256 colours the entry comes from the 6 x 6 x 6 cube: red 5, green 5 and blue 1 give 16 +
  // 36 * 5 + 6 * 5 + 1 = 227. With sixteen, 93 is the bright yellow of the terminal's own palette.
  const Case cases[] = {
      {TerminalColors::sixteen, "\x1b[5;5H\x1b[93mP"},
      {TerminalColors::indexed256, "\x1b[5;5H\x1b[38;5;227mP"},
      {TerminalColors::direct, "\x1b[5;5H\x1b[38;2;255;255;85mP"},
  };
  for (const Case& c : cases) {
    // SetUp has already taken the terminal, so it is given back and taken again for the case's
    // colours to be in force.
    setScreenMode(0);
    headless.terminalColors = c.colors;
    setScreenMode(13);
    setPaletteEntry(14, 0x07251C);
    setTextColor(14);
    // Sends the whole empty grid first. After the output is cleared, the next cycle can then be
    // compared byte for byte: a cursor move, a colour and one character.
    cycle();
    locateCursor(5, 5);
    printString("P", false);
    headless.terminalOutput.clear();
    cycle();
    EXPECT_EQ(headless.terminalOutput, c.expected);
    setPaletteEntry(14, 0x383838);
    headless.terminalOutput.clear();
    cycle();
    EXPECT_EQ(headless.terminalOutput, "") << "a palette change does nothing to the text";
  }
}

}  // namespace
