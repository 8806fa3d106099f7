#include "screen/terminal/terminal_text.h"

#include "screen/text_surface.h"

#include <gtest/gtest.h>

#include "screen/display.h"
#include "screen/input.h"
#include "screen/layer.h"
#include "screen/platform/headless/headless.h"
#include "screen/terminal/key_decoder.h"
#include "screen/text.h"
#include "tests/terminal_emulator.h"
#include "screen/screen_state.h"

namespace {

// The game without a window, in a terminal on both sides.
class TerminalText : public ::testing::Test {
 protected:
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

TEST_F(TerminalText, TypedKeysReachTheKeyBuffer) {
  headless.terminalTyped += "6\x1b[A\x1b[1;5D\xc3\xa9";
  cycle();
  EXPECT_EQ(readKey(), "6");
  EXPECT_EQ(readKey(), std::string({'\0', 72}));
  EXPECT_EQ(readKey(), std::string({'\0', 115}));
  EXPECT_EQ(readKey(), "\x82");
  EXPECT_EQ(readKey(), "");

  headless.terminalTyped += "\x1b";
  cycle();
  EXPECT_EQ(readKey(), "") << "Esc waits for the rest of a sequence";
  cycle(2 * escapeTimeout);
  EXPECT_EQ(readKey(), "\x1b");
}

TEST_F(TerminalText, WaitForKeyEndsWithATypedKey) {
  int polls = 0;
  headless.pollHook = [&] {
    if (++polls == 5) headless.terminalTyped += "x";
    runTerminalCycle();
  };
  waitForKey();
  EXPECT_EQ(polls, 5);
  EXPECT_EQ(readKey(), "x") << "waitForKey leaves the key in the buffer";
}

TEST_F(TerminalText, QuittingLeavesTheConsoleClearedInLightGrey) {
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
  EXPECT_NE(out.find("\x1b[8;25;80t"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\x1b[37m")) << "nothing of the grid's colours comes after the quit's";
  EmulatedTerminal terminal = shown();
  for (const TerminalCell& cell : terminal.cells) ASSERT_EQ(cell.code, ' ');
  EXPECT_EQ(terminal.row, 1);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(terminal.foreground, 7);
}

// Nothing to show the game on: running on unseen would look like a hang.
TEST(TerminalTextWithoutTerminal, SaysWhyAndEndsWithStatus1) {
  char program[] = "/usr/games/pigment-separation";
  char* argv[] = {program, nullptr};
  startUpLayer(1, argv);
  resetHeadless();
  headless.windowAvailable = false;
  headless.windowFailure = "no X server at :99";
  EXPECT_EXIT(setScreenMode(13), ::testing::ExitedWithCode(1),
              "^pigment-separation: no window could be opened \\(no X server at :99\\), and standard output is not "
              "a terminal to play in\n$");
  resetHeadless();
}

TEST(TerminalTextWithWindow, TerminalIsLeftAlone) {
  resetHeadless();
  headless.terminalPresent = true;
  setScreenMode(13);
  EXPECT_NE(graphicsScreen, nullptr);
  EXPECT_NE(liveTextSurface, &terminalGridSurface);
  EXPECT_FALSE(headless.terminalTaken);
  printCentered(12, "TITLE");
  EXPECT_EQ(headless.terminalOutput, "");
  setScreenMode(0);
  resetHeadless();
}

}  // namespace
