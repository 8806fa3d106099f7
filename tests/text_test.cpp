/*
 * Checks the text functions on the graphics screen down to the single pixel. A test puts a known
 * pattern into the frame, sets the cursor and colours, prints, and then compares cells with the
 * font's glyphs and looks at the cursor, the pending scroll and the flags of changed rows. All of
 * this lives in the global graphicsScreen, which exists only between the mode changes in SetUp and
 * TearDown. The last two tests need no screen: one covers the string functions, the other the same
 * text calls in mode 0.
 */
#include "screen/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "screen/display.h"
#include "screen/font.h"
#include "screen/display_thread.h"
#include "screen/screen_state.h"

namespace {

// A value that no text colour or background in the tests using it has, so a pixel that still holds
// it was not written.
constexpr std::uint8_t untouched = 222;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { setScreenMode(13); }
  void TearDown() override { setScreenMode(0); }

  // Valid only while mode 13 is set, since graphicsScreen is null in mode 0. It is looked up at
  // each call, so setting the mode again inside a test does no harm.
  ScreenState& screen() { return *graphicsScreen; }
  TextGrid& text() { return graphicsScreen->text; }
  std::uint8_t pixel(int x, int y) { return screen().frame[y * screenWidth + x]; }

  // Every pixel row y gets its own value, so a scroll shows by how far it moved.
  void fillRowPattern() {
    // The values run from 1 to 200, so they fit a byte, and 0 does not occur and can only come
    // from a later write.
    for (int y = 0; y < screenHeight; ++y)
      std::fill_n(&screen().frame[y * screenWidth], screenWidth, static_cast<std::uint8_t>(y + 1));
  }
  // Each scroll moves the picture up by 8 pixel rows, so the top left pixel tells how many there
  // were: after two it holds 17, and (17 - 1) / 8 = 2. This holds only if nothing was printed to
  // the first cell of row 1 since fillRowPattern.
  int scrolledRows() { return (pixel(0, 0) - 1) / 8; }

  // Sets the fields directly, because locateCursor would cancel a pending scroll and ignores some
  // positions.
  void placeCursor(int row, int column) {
    text().cursorRow = row;
    text().cursorColumn = column;
  }

  // The cell holds the glyph of code, set pixels in foreground, clear ones in background.
  ::testing::AssertionResult cellShows(int row, int column, std::uint8_t code, std::uint8_t foreground,
                                       std::uint8_t background) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The top bit of a glyph's row is its leftmost pixel. Rows and columns count from 1, so
        // cell 2,3 starts at pixel x = 16, y = 8.
        bool set = fontGlyphs[code][y] & (0x80 >> x);
        std::uint8_t want = set ? foreground : background;
        std::uint8_t got = pixel((column - 1) * 8 + x, (row - 1) * 8 + y);
        if (got != want)
          return ::testing::AssertionFailure() << "cell " << row << "," << column << " pixel " << x << ","
                                               << y << " is " << int(got) << ", want " << int(want)
                                               << " for code " << int(code);
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult rowShows(int row, int column, std::string_view bytes) {
    // Compares with the colours set now, so it has to be called before they are changed. The text
    // must fit in the row, as columns are simply counted on and do not wrap.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      auto result = cellShows(row, column + static_cast<int>(i), static_cast<std::uint8_t>(bytes[i]),
                              text().foregroundColor, text().backgroundColor);
      if (!result) return result;
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult cellFilled(int row, int column, std::uint8_t value) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (pixel((column - 1) * 8 + x, (row - 1) * 8 + y) != value)
          return ::testing::AssertionFailure() << "cell " << row << "," << column << " not all " << int(value);
    return ::testing::AssertionSuccess();
  }
};

TEST_F(TextTest, ModeSetResetsTextGrid) {
  placeCursor(7, 9);
  setTextColor(3, 4);
  // A scroll left pending must not survive the mode set, or the first text on the new screen would
  // move it.
  text().scrollPending = true;
  setScreenMode(13);
  EXPECT_EQ(text().cursorRow, 1);
  EXPECT_EQ(text().cursorColumn, 1);
  EXPECT_EQ(text().foregroundColor, 15);
  EXPECT_EQ(text().backgroundColor, 0);
  EXPECT_FALSE(text().scrollPending);
}

struct WrapCase {
  const char* name;
  int row, column;
  std::string text;
  bool newline;
  int endRow, endColumn;
  bool pending;
  int scrolled;
};

TEST_F(TextTest, WrapScrollAndPendingScroll) {
  const std::string forty(40, 'X');
  // A character in the last cell of row 25 does not scroll at once: the cursor stays at column 40
  // and the scroll waits for the next output. A CR or a character carries it out first, so AB from
  // column 40 scrolls once and puts the B in column 1. A BEL leaves it waiting. A newline after
  // the last cell scrolls twice, once for the wrap and once for its own line feed, while after
  // column 39 it scrolls only once.
  const WrapCase cases[] = {
      {"letter with newline on row 12", 12, 1, "A", true, 13, 1, false, 0},
      {"40 characters from row 24", 24, 1, forty, false, 25, 1, false, 0},
      {"40 characters from row 25", 25, 1, forty, false, 25, 40, true, 0},
      {"last cell of row 25", 25, 40, "A", false, 25, 40, true, 0},
      {"letter with newline on row 25", 25, 1, "A", true, 25, 1, false, 1},
      {"letter with newline on row 25, column 39", 25, 39, "A", true, 25, 1, false, 1},
      {"wrap off row 25 then CR", 25, 40, "A\r", false, 25, 1, false, 1},
      {"two line feeds on row 25", 25, 5, "\n\n", false, 25, 1, false, 2},
      {"wrap off row 25 then a character", 25, 40, "AB", false, 25, 2, false, 1},
      {"last cell of row 25 with newline", 25, 40, "A", true, 25, 1, false, 2},
      {"CR keeps the row", 10, 20, "AB\r", false, 10, 1, false, 0},
      {"lone LF goes to column 1", 10, 20, "A\n", false, 11, 1, false, 0},
      {"wrap off row 25 then BEL", 25, 40, "A\a", false, 25, 40, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pattern, cursor and pending scroll are set anew, since each case leaves its own behind.
    // No case prints in row 1, which scrolledRows relies on.
    fillRowPattern();
    placeCursor(c.row, c.column);
    text().scrollPending = false;
    printString(c.text, c.newline);
    EXPECT_EQ(text().cursorRow, c.endRow);
    EXPECT_EQ(text().cursorColumn, c.endColumn);
    EXPECT_EQ(text().scrollPending, c.pending);
    EXPECT_EQ(scrolledRows(), c.scrolled);
  }
}

TEST_F(TextTest, PendingScrollHappensAtTheNextPrintOnly) {
  const std::string forty(40, 'X');
  fillRowPattern();
  placeCursor(25, 1);
  printString(forty, false);
  ASSERT_TRUE(text().scrollPending);
  // The colours change between the print that filled the row and the one that scrolls. The row of
  // X keeps 15 on 0 as it moves up, while the new bottom row is filled with the background of the
  // moment of the scroll, 3.
  setTextColor(12, 3);
  printString("B", false);
  EXPECT_EQ(scrolledRows(), 1);
  EXPECT_FALSE(text().scrollPending);
  EXPECT_EQ(text().cursorRow, 25);
  EXPECT_EQ(text().cursorColumn, 2);
  EXPECT_TRUE(cellShows(24, 1, 'X', 15, 0));
  EXPECT_TRUE(cellShows(24, 40, 'X', 15, 0));
  EXPECT_TRUE(cellShows(25, 1, 'B', 12, 3));
  EXPECT_TRUE(cellFilled(25, 2, 3));

  // An empty print makes no print call, so the pending scroll waits.
  placeCursor(25, 40);
  text().scrollPending = true;
  printString("", false);
  EXPECT_TRUE(text().scrollPending);
  // Still the one scroll from above, as the pattern was not filled in again.
  EXPECT_EQ(scrolledRows(), 1);
}

TEST_F(TextTest, LocateCursorCancelsPendingScroll) {
  const std::pair<int, int> targets[] = {{0, 0}, {3, 0}, {0, 7}, {26, 5}, {5, 41}, {-1, 3}, {4, -2}};
  for (auto [row, column] : targets) {
    SCOPED_TRACE(testing::Message() << row << "," << column);
    fillRowPattern();
    placeCursor(25, 40);
    text().scrollPending = true;
    locateCursor(row, column);
    EXPECT_FALSE(text().scrollPending);
    EXPECT_EQ(scrolledRows(), 0);
    // A 0 keeps that coordinate: 3,0 goes to row 3 and stays in column 40. If either value lies
    // outside the grid, both are ignored, so 26,5 leaves the cursor at 25,40. The pending scroll
    // is cancelled in all of these cases, even when the cursor does not move.
    bool inGrid = row >= 0 && row <= 25 && column >= 0 && column <= 40;
    EXPECT_EQ(text().cursorRow, inGrid && row != 0 ? row : 25);
    EXPECT_EQ(text().cursorColumn, inGrid && column != 0 ? column : 40);
  }
  fillRowPattern();
  placeCursor(25, 40);
  text().scrollPending = true;
  locateCursor(0, 0);
  // With the scroll cancelled and the cursor still on the last cell, the Z overwrites that cell in
  // place and makes a new scroll pending.
  printString("Z", false);
  EXPECT_EQ(scrolledRows(), 0);
  EXPECT_TRUE(text().scrollPending);
  EXPECT_TRUE(rowShows(25, 40, "Z"));
}

TEST_F(TextTest, ScrollMovesPixelsUpAndFillsWithBackground) {
  fillRowPattern();
  FrameBuffer before = screen().frame;
  setTextColor(15, 5);
  placeCursor(25, 1);
  printString("A", true);
  // The letter is drawn in row 25 first and the newline scrolls afterwards, so it ends up in row
  // 24.
  EXPECT_TRUE(cellShows(24, 1, 'A', 15, 5));
  for (int y = 0; y < 192; ++y) {
    // Samples every 37th pixel and starts at 8, to the right of the printed letter. Row y must
    // hold what stood 8 rows lower before.
    for (int x = 8; x < screenWidth; x += 37) ASSERT_EQ(pixel(x, y), before[(y + 8) * screenWidth + x]) << x << "," << y;
  }
  for (int y = 192; y < 200; ++y)
    for (int x = 0; x < screenWidth; ++x) ASSERT_EQ(pixel(x, y), 5) << x << "," << y;
  EXPECT_EQ(text().cursorRow, 25);
  EXPECT_EQ(text().cursorColumn, 1);
}

TEST_F(TextTest, PrintNumberFormats) {
  const struct {
    std::int16_t value;
    bool newline;
    std::string cells;
    int endRow, endColumn;
  } cases[] = {
      {0, false, " 0 ", 5, 7},
      {7, false, " 7 ", 5, 7},
      {-120, false, "-120 ", 5, 9},
      {32767, false, " 32767 ", 5, 11},
      {-32768, true, "-32768 ", 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    fillRowPattern();
    placeCursor(5, 4);
    printNumber(c.value, c.newline);
    EXPECT_TRUE(rowShows(5, 4, c.cells));
    // The cell after the number keeps its pixels.
    EXPECT_EQ(pixel((4 + static_cast<int>(c.cells.size()) - 1) * 8, 4 * 8), 33);
    EXPECT_EQ(text().cursorRow, c.endRow);
    EXPECT_EQ(text().cursorColumn, c.endColumn);
  }
}

TEST_F(TextTest, PrintCenteredColumns) {
  const struct {
    std::string text;
    int first, last;
  } cases[] = {
      {"GO!", 20, 22},
      {"PRESS ANY KEY TO START", 10, 31},
      {"A", 21, 21},
      {"AB", 20, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fillRowPattern();
    // Centred text sets its own position, so a scroll left pending must be dropped and not carried
    // out.
    text().scrollPending = true;
    printCentered(14, c.text);
    EXPECT_TRUE(rowShows(14, c.first, c.text));
    // The nearest pixels left and right of the text, in the top pixel row of text row 14. That is
    // y = 104, which the pattern filled with 105.
    EXPECT_EQ(pixel((c.first - 2) * 8 + 7, 13 * 8), 13 * 8 + 1);
    EXPECT_EQ(pixel(c.last * 8, 13 * 8), 13 * 8 + 1);
    EXPECT_EQ(text().cursorRow, 14);
    EXPECT_EQ(text().cursorColumn, c.last + 1);
    EXPECT_EQ(scrolledRows(), 0);
  }
}

TEST_F(TextTest, PrintedBlankPaintsBlackCell) {
  screen().frame.fill(15);
  locateCursor(10, 10);
  printString(" ", false);
  EXPECT_TRUE(cellFilled(10, 10, 0));
  EXPECT_TRUE(cellFilled(10, 9, 15));
  EXPECT_TRUE(cellFilled(10, 11, 15));
  EXPECT_TRUE(cellFilled(9, 10, 15));
  EXPECT_TRUE(cellFilled(11, 10, 15));
}

TEST_F(TextTest, EveryGlyphWritesAllPixelsOfItsCell) {
  setTextColor(9);
  for (int code = 0; code < 256; ++code) {
    // These codes are BEL, BS, TAB, LF and CR, which act on the cursor or draw no glyph.
    // ControlCharacters and the wrap cases cover them.
    if (code == 7 || code == 8 || code == 9 || code == 10 || code == 13) continue;
    screen().frame.fill(untouched);
    locateCursor(7, 13);
    char byte = static_cast<char>(code);
    // The length is given explicitly so that code 0 is printed as a character and does not end the
    // string.
    printString(std::string_view(&byte, 1), false);
    ASSERT_TRUE(cellShows(7, 13, static_cast<std::uint8_t>(code), 9, 0));
    // One cell is 8 x 8 = 64 pixels. All other pixels must keep their value, so this catches
    // writes outside the cell as well as pixels left out inside it.
    ASSERT_EQ(std::count(screen().frame.begin(), screen().frame.end(), untouched), 64000 - 64) << code;
  }
}

TEST_F(TextTest, FixedGlyphPixels) {
  screen().frame.fill(untouched);
  setTextColor(14);
  locateCursor(1, 2);
  printString("A", false);
  // A: 30 78 CC CC FC CC CC 00, leftmost pixel the top bit.
  const char* picture[8] = {"..##....", ".####...", "##..##..", "##..##..",
                            "######..", "##..##..", "##..##..", "........"};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(8 + x, y), picture[y][x] == '#' ? 14 : 0) << x << "," << y;
}

TEST_F(TextTest, ClearScreenAfterDrawing) {
  fillRowPattern();
  setTextColor(4);
  placeCursor(25, 40);
  text().scrollPending = true;
  clearScreen();
  // The pattern contains no 0, so all 64000 pixels must have been written. The text colour is
  // kept, unlike the cursor and the pending scroll.
  EXPECT_EQ(std::count(screen().frame.begin(), screen().frame.end(), 0), 64000);
  EXPECT_EQ(text().cursorRow, 1);
  EXPECT_EQ(text().cursorColumn, 1);
  EXPECT_FALSE(text().scrollPending);
  EXPECT_EQ(text().foregroundColor, 4);
}

TEST_F(TextTest, FlagsExactlyTheRowsItTouches) {
  // A display cycle takes the changes and leaves the flags clear, so each step below starts from
  // none. Moving the cursor must not set one either.
  runDisplayCycle();
  setTextColor(3);
  locateCursor(4, 39);
  for (bool changed : screen().changedRows) ASSERT_FALSE(changed);

  printString("ABC", false);  // wraps from row 4 to row 5
  RowFlags want{};
  // The flags are kept per pixel row: text row r covers 8 * (r - 1) up to 8 * r - 1, so rows 4 and
  // 5 are 24 to 39.
  std::fill(want.begin() + 24, want.begin() + 40, true);
  EXPECT_EQ(screen().changedRows, want);
  runDisplayCycle();

  locateCursor(2, 1);
  printString("A\n\nB", false);  // rows 2 and 4, not the row between
  want.fill(false);
  std::fill(want.begin() + 8, want.begin() + 16, true);
  std::fill(want.begin() + 24, want.begin() + 32, true);
  EXPECT_EQ(screen().changedRows, want);
  runDisplayCycle();

  locateCursor(25, 1);
  printString("A", true);  // scrolls: the whole window
  want.fill(true);
  EXPECT_EQ(screen().changedRows, want);
}

TEST_F(TextTest, ControlCharacters) {
  const struct {
    const char* name;
    int column;
    std::string bytes;
    int endColumn;
    std::string cells;  // from the start column; '.' = untouched
  } cases[] = {
      {"BS steps back over a character", 5, "AB\bC", 7, "AC."},
      {"BS at column 1 stays", 1, "\bA", 2, "A."},
      {"TAB from column 1", 1, "\t", 9, "        ."},
      {"TAB from column 8", 8, "\t", 9, " ."},
      {"TAB from column 9 moves a full stop", 9, "\t", 17, "        ."},
      {"TAB after text", 3, "AB\tC", 10, "AB    C."},
      {"BEL draws nothing", 5, "\aA", 6, "A."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen().frame.fill(untouched);
    locateCursor(3, c.column);
    printString(c.bytes, false);
    EXPECT_EQ(text().cursorRow, 3);
    EXPECT_EQ(text().cursorColumn, c.endColumn);
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      int column = c.column + static_cast<int>(i);
      if (c.cells[i] == '.') {
        EXPECT_TRUE(cellFilled(3, column, untouched));
      } else {
        EXPECT_TRUE(rowShows(3, column, c.cells.substr(i, 1)));
      }
    }
  }

  // A TAB that runs off the end of row 25 waits like a wrapped character.
  fillRowPattern();
  locateCursor(25, 35);
  printString("\t", false);
  EXPECT_TRUE(text().scrollPending);
  EXPECT_EQ(text().cursorRow, 25);
  EXPECT_EQ(text().cursorColumn, 40);
  EXPECT_EQ(scrolledRows(), 0);
}

TEST_F(TextTest, TextColorTakesLowEightBits) {
  setTextColor(256 + 4);
  EXPECT_EQ(text().foregroundColor, 4);
  EXPECT_EQ(text().backgroundColor, 0);
  // Only the low eight bits are kept, so -1 becomes 255 and 514 becomes 2. Left out, the
  // background above stays 0.
  setTextColor(-1, 512 + 2);
  EXPECT_EQ(text().foregroundColor, 255);
  EXPECT_EQ(text().backgroundColor, 2);
}

TEST(StringOperations, Results) {
  const struct {
    std::string got, want;
  } cases[] = {
      {std::to_string(stringLength("")), "0"},
      {std::to_string(stringLength("PRESS ANY KEY")), "13"},
      {substring("ABC", 1, 1), "A"},
      {substring("ABC", 2, 5), "BC"},
      {substring("ABC", 2, -1), "BC"},
      {substring("ABC", 3, 1), "C"},
      {substring("ABC", 4, 1), ""},
      {substring("ABC", 0, 2), ""},
      {substring("ABC", -3, 2), ""},
      {substring("ABC", 1, 0), ""},
      {substring("", 1, 1), ""},
      {numberToText(5), " 5"},
      {numberToText(-5), "-5"},
      {numberToText(0), " 0"},
      {numberToText(2147483647), " 2147483647"},
      {numberToText(-2147483647 - 1), "-2147483648"},
      {trimRight(" 0"), " 0"},
      {trimLeft(" 0"), "0"},
      {trimLeft("   "), ""},
      {trimRight("   "), ""},
      {trimRight(" A B  "), " A B"},
      {trimLeft("\t A"), "\t A"},
      {repeatChar(1, "0"), "0"},
      {repeatChar(3, "XY"), "XXX"},
      {repeatChar(0, "0"), ""},
      {repeatChar(-2, "0"), ""},
      {repeatChar(2, ""), ""},
      {blanks(6), "      "},
      {blanks(0), ""},
      {blanks(-1), ""},
      {concat("TIME ", "0"), "TIME 0"},
      {concat("", ""), ""},
      {concat(concat(concat(concat("TIME", trimRight(numberToText(0))), ":"), repeatChar(1, "0")),
              trimLeft(numberToText(5))),
       "TIME 0:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ConsoleText, OperationsWithoutGraphicsScreenDoNothingVisible) {
  // Mode 0 leaves no frame or grid to write to, so each call has to cope with a null
  // graphicsScreen. The test passes if they all return and none of them creates a screen.
  setScreenMode(0);
  ASSERT_EQ(graphicsScreen, nullptr);
  clearScreen();
  setTextColor(7);
  locateCursor(3, 4);
  printString("HELLO", true);
  printNumber(-32768, true);
  printCentered(12, "GO!");
  EXPECT_EQ(graphicsScreen, nullptr);
}

}  // namespace
