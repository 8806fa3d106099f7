// Every screen of the game against its golden picture, through the replay tool.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/golden.h"
#include "tests/replay_runner.h"
#include "tests/screen_reader.h"

namespace {

// One whole game: title, menu, refusal, briefing, a run to its end, quit.
const char* wholeGame = R"(# a first shot comes at the first poll, before any drawing
at 0 shot black.png
# the first frame reads the clock at 0.0002 and 0.0003, mid-frame; whole at
# the second poll, at 0.0004
at 0.00035 shot title.png
at 0.5 key x
at 0.6 shot menu.png
at 1 key 3
at 1.1 shot refusal.png
at 1.5 key y
at 2 key 6
at 2.1 shot briefing.png
at 3 key space
at 60.5 shot run.png
at 2000 shot finish.png
at 2001 key q
at 2002 key esc
)";

// Played once per process, in the folder of the first test that asks.
const ReplayRun& wholeGameRun() {
  // A local static is set up on the first call, so the game is played whichever test runs first,
  // even when a filter selects only one.
  static const ReplayRun run = runReplayTool(wholeGame);
  return run;
}

// The folder is passed on because the pictures lie where the first test had them written, not in
// the folder of the test now running.
Shot wholeGameShot(const std::string& name) { return loadShot(name, wholeGameRun().folder); }

TEST(GameScreens, TheWholeGameEndsWithStatusZero) {
  EXPECT_EQ(wholeGameRun().status, 0) << wholeGameRun().err;
  EXPECT_EQ(wholeGameRun().err, "");
}

TEST(GameScreens, AShotAtTimeZeroIsBlack) {
  Shot shot = wholeGameShot("black.png");
  // A shot that failed to load must stop the test here, since all_of is also true for an empty
  // range.
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(std::all_of(shot.frame.begin(), shot.frame.end(), [](auto pixel) { return pixel == 0; }));
}

TEST(GameScreens, Title) {
  Shot shot = wholeGameShot("title.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(matchesGolden("title", shot.frame, shot.palette));
  EXPECT_EQ(rowText(shot.frame, 12), "   ULTIMATE PAPER PIGMENT SEPARATION    ");
  EXPECT_EQ(rowText(shot.frame, 14), "         PRESS ANY KEY TO START         ");
  EXPECT_EQ(rowText(shot.frame, 25), "          A CHROMATOGRAPHY GAME         ");
  // The first frame: colours 1, 14, 13, ... from the left, the prompt in 11.
  const int colors[] = {1, 14, 13, 12, 11, 10, 9, 8};
  // Letter p stands in screen column p + 3 and has colour 1 + (1 - p) mod 14, so the colours count
  // down from 14 after the first letter.
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(cellColor(shot.frame, 12, p + 3), colors[p - 1]) << p;
  // The last letter, p = 33, by the same rule: -32 % 14 is -4 in C++, adding 14 gives 10, and the
  // colour is 11. The added 14 is needed because % keeps the sign of a negative left side.
  EXPECT_EQ(cellColor(shot.frame, 12, 36), 1 + ((1 - 33) % 14 + 14) % 14);
  EXPECT_EQ(cellColor(shot.frame, 14, 10), 11);
  EXPECT_EQ(cellColor(shot.frame, 25, 11), 15);
}

TEST(GameScreens, Menu) {
  Shot shot = wholeGameShot("menu.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(matchesGolden("menu", shot.frame, shot.palette));
  EXPECT_EQ(rowText(shot.frame, 9), "   ANALYTES AND 'GO GET THAT PIGMENT'   ");
  EXPECT_EQ(rowText(shot.frame, 17), "             6 CHLOROPHYLL              ");
  // Column 14 holds the digit 6 that starts this menu line.
  EXPECT_EQ(cellColor(shot.frame, 17, 14), 11);
  EXPECT_EQ(cellColor(shot.frame, 12, 16), 6);
}

TEST(GameScreens, RefusalOfAnalyteThree) {
  Shot shot = wholeGameShot("refusal.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(matchesGolden("refusal", shot.frame, shot.palette));
  EXPECT_EQ(rowText(shot.frame, 10), "  YOU DO NOT YET HAVE THE SKILL TO USE  ");
  EXPECT_EQ(rowText(shot.frame, 11), "              QUINACRIDONE              ");
  // Column 15 is the first letter of the analyte's name, which has a colour of its own.
  EXPECT_EQ(cellColor(shot.frame, 11, 15), 7);
}

TEST(GameScreens, Briefing) {
  Shot shot = wholeGameShot("briefing.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(matchesGolden("briefing", shot.frame, shot.palette));
  EXPECT_EQ(rowText(shot.frame, 13), "   DURING THE GAME, PRESS 'P' TO PAUSE  ");
  EXPECT_EQ(cellColor(shot.frame, 16, 10), 14);
}

// The key that starts the run comes at 3 s, 57.5 s before this shot, yet the clock reads 0:54: it
// starts only about three seconds after the key.
TEST(GameScreens, RunInProgress) {
  Shot shot = wholeGameShot("run.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(matchesGolden("run", shot.frame, shot.palette));
  EXPECT_EQ(rowText(shot.frame, 25, 1, 9), "TIME 0:54");
}

TEST(GameScreens, Finish) {
  Shot shot = wholeGameShot("finish.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(matchesGolden("finish", shot.frame, shot.palette));
  EXPECT_EQ(rowText(shot.frame, 23, 18, 7), "FINISH!");
  EXPECT_EQ(rowText(shot.frame, 24, 14, 15), "NEW HIGH SCORE!");
  // Row 2 still shows the high score from before the run, here 0, although row 24 already
  // announces a new one.
  EXPECT_EQ(rowText(shot.frame, 2, 1, 8), "HIGH  0 ");
}

}  // namespace
