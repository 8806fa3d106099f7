/*
 * Checks text printed with no window but with a terminal, both played by the headless platform.
 * Printing only changes a grid; runConsoleCycle() sends out what changed and moves typed bytes
 * into the key buffer, so a test prints or types, runs a cycle and then looks. An emulated
 * terminal turns the output back into cells. The last two tests cover a missing terminal and an
 * available window.
 */
#include "screen/console_text.h"

#include <gtest/gtest.h>

#include "screen/display.h"
#include "screen/input.h"
#include "screen/platform/headless.h"
#include "screen/terminal_keys.h"
#include "screen/text.h"
#include "tests/terminal_emulator.h"

namespace {

// The game without a window, in a terminal on both sides.
class ConsoleText : public ::testing::Test {
 protected:
  // Both availability settings come before setScreenMode(13), which picks window or terminal as it
  // opens the screen.
  void SetUp() override {
    headlessSetWindowAvailable(false);
    headlessSetTerminal(true);
    resetKeyBuffer();
    setScreenMode(13);
  }
  void TearDown() override {
    // The screen closes while its terminal still exists; only then do the settings go back for
    // tests that expect a window.
    setScreenMode(0);
    headlessSetTerminal(false);
    headlessSetWindowAvailable(true);
  }
  // One terminal cycle after the virtual clock has moved on by seconds.
  void cycle(double seconds = 0.01) {
    headlessSetClock(headlessClock() + seconds);
    runConsoleCycle();
  }
  EmulatedTerminal shown() {
    EmulatedTerminal terminal;
    terminal.feed(headlessTerminalOutput());
    return terminal;
  }
};

TEST_F(ConsoleText, TextGoesToTheTerminalAtTheWindowsPositions) {
  EXPECT_EQ(graphicsScreen, nullptr);
  EXPECT_TRUE(consoleTextActive());
  EXPECT_TRUE(headlessTerminalTaken());
  printCentered(14, "PRESS ANY KEY TO START");
  setTextColor(15);
  locateCursor(1, 1);
  printString("SCORE", false);
  printNumber(-120, true);
  EXPECT_EQ(headlessTerminalOutput(), "") << "nothing goes out between cycles";
  cycle();
  EmulatedTerminal terminal = shown();
  std::string row14, row1;
  // The 22 characters centred in 40 columns leave 9 blanks on each side, so they fill columns 10
  // to 31.
  for (int column = 10; column <= 31; ++column) row14 += static_cast<char>(terminal.at(14, column).code);
  for (int column = 1; column <= 11; ++column) row1 += static_cast<char>(terminal.at(1, column).code);
  EXPECT_EQ(row14, "PRESS ANY KEY TO START");
  EXPECT_EQ(row1, "SCORE-120  ");
  // Colour 15 is the starting colour here: setTextColor(15) runs only after this row is printed.
  EXPECT_EQ(terminal.at(14, 10).foreground, 15);
  EXPECT_EQ(terminal.at(14, 10).background, 0);

  clearScreen();
  cycle();
  EXPECT_EQ(shown().at(14, 10).code, ' ');
  std::size_t length = headlessTerminalOutput().size();
  cycle();
  EXPECT_EQ(headlessTerminalOutput().size(), length) << "an unchanged grid writes nothing";
}

TEST_F(ConsoleText, TypedKeysReachTheKeyBuffer) {
  // In order: a plain 6, the up arrow, Ctrl+Left and é in UTF-8. The arrows come back as a zero
  // byte and a scan code, é as its one code page 437 byte.
  headlessTypeIntoTerminal("6\x1b[A\x1b[1;5D\xc3\xa9");
  cycle();
  EXPECT_EQ(readKey(), "6");
  EXPECT_EQ(readKey(), std::string({'\0', 72}));
  EXPECT_EQ(readKey(), std::string({'\0', 115}));
  EXPECT_EQ(readKey(), "\x82");
  EXPECT_EQ(readKey(), "");

  headlessTypeIntoTerminal("\x1b");
  cycle();
  EXPECT_EQ(readKey(), "") << "Esc waits for the rest of a sequence";
  cycle(2 * escapeTimeout);
  EXPECT_EQ(readKey(), "\x1b");
}

TEST_F(ConsoleText, WaitForKeyEndsWithATypedKey) {
  int polls = 0;
  // The fifth poll types x and runs a cycle at once, so the key is buffered before a sixth poll
  // can happen.
  headlessSetPollHook([&] {
    if (++polls == 5) headlessTypeIntoTerminal("x");
    runConsoleCycle();
  });
  waitForKey();
  // The hook refers to the local polls, so it must be gone before the test returns.
  headlessSetPollHook(nullptr);
  EXPECT_EQ(polls, 5);
  EXPECT_EQ(readKey(), "x") << "waitForKey leaves the key in the buffer";
}

TEST_F(ConsoleText, QuittingLeavesTheConsoleClearedInLightGrey) {
  setTextColor(14);
  printCentered(12, "FINISH!");
  cycle();
  // The game's quit.
  setScreenMode(0);
  setConsoleSize(80, 25);
  setTextColor(7);
  EXPECT_FALSE(headlessTerminalTaken());
  EXPECT_FALSE(consoleTextActive());
  const std::string& out = headlessTerminalOutput();
  EXPECT_NE(out.find("\x1b[8;25;80t"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\x1b[37m")) << "nothing of the grid's colours comes after the quit's";
  EmulatedTerminal terminal = shown();
  for (const ConsoleCell& cell : terminal.cells) ASSERT_EQ(cell.code, ' ');
  EXPECT_EQ(terminal.row, 1);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(terminal.foreground, 7);
}

TEST(ConsoleTextWithoutTerminal, ReadsNothingAndWritesNothing) {
  headlessSetWindowAvailable(false);
  headlessSetTerminal(false);
  resetKeyBuffer();
  setScreenMode(13);
  headlessTypeIntoTerminal("abc");
  printCentered(12, "TITLE");
  runConsoleCycle();
  EXPECT_EQ(readKey(), "");
  EXPECT_EQ(headlessTerminalOutput(), "");
  EXPECT_FALSE(headlessTerminalTaken());
  setScreenMode(0);
  headlessSetWindowAvailable(true);
}

TEST(ConsoleTextWithWindow, TerminalIsLeftAlone) {
  headlessSetTerminal(true);
  setScreenMode(13);
  EXPECT_NE(graphicsScreen, nullptr);
  EXPECT_FALSE(consoleTextActive());
  EXPECT_FALSE(headlessTerminalTaken());
  printCentered(12, "TITLE");
  EXPECT_EQ(headlessTerminalOutput(), "");
  setScreenMode(0);
  headlessSetTerminal(false);
}

}  // namespace
