// The order of the game's screens and its keys, played through the replay tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/replay_runner.h"
#include "tests/screen_reader.h"
#include "screen/picture.h"

namespace {

// Title, menu, briefing; the run starts at the key at 3 s and is over long
// before 3000 s.
const std::string toRun = "at 0.5 key x\nat 1 key 6\nat 3 key space\n";

// The tool writes a shot only when the replay reaches its time, so a missing file shows that the
// game had quit before.
bool shotExists(const std::string& name) { return std::filesystem::exists(testFolder() + "/" + name); }

// Two lines from different parts of the menu are searched for, so neither a refusal nor a leftover
// line passes for the menu.
bool showsMenu(const FrameBuffer& frame) {
  return rowText(frame, 6).find("THIS IS A POWERFUL AND ACCURATE") != std::string::npos &&
         rowText(frame, 12).find(" 1 BLACK MARKER") != std::string::npos;
}

// Rows and columns count from 1: the title's 33 characters begin at column 4 of row 12.
bool showsTitle(const FrameBuffer& frame) {
  return rowText(frame, 12, 4, 33) == "ULTIMATE PAPER PIGMENT SEPARATION";
}

// The score printed on row 1 ("SCORE" and the number).
int scoreOnRow(const FrameBuffer& frame, int row) { return std::stoi(rowText(frame, row, 6, 7)); }

// Esc on the title at 0.5 s only leads on to the menu, as any key does. Esc at 2 s then ends the
// program with status 0, before the shot due at 3 s.
TEST(GameFlow, EscQuitsFromTheMenuAndFromARunButNotFromTheTitle) {
  ReplayRun menu = runReplayTool("at 0.5 key esc\nat 1 shot menu.png\nat 2 key esc\nat 3 shot after.png\n");
  EXPECT_EQ(menu.status, 0) << menu.err;
  EXPECT_TRUE(showsMenu(loadShot("menu.png").frame));
  EXPECT_FALSE(shotExists("after.png"));

  // The last shot has a name of its own, so that a file from the first replay cannot be taken for
  // one from this replay.
  ReplayRun run = runReplayTool(toRun + "at 20 shot running.png\nat 21 key esc\nat 22 shot after2.png\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(shotExists("running.png"));
  EXPECT_FALSE(shotExists("after2.png"));
}

// Had the menu received the 3, it would show the refusal for that analyte, and the last check
// would fail.
TEST(GameFlow, TheKeyEndingARunLeadsToTheMenuWithoutATitle) {
  // "3" ends the run; it is taken by the title screen, not by the menu.
  ReplayRun run = runReplayTool(toRun +
                                "at 2999 shot finish.png\nat 3000 key 3\n"
                                "at 3000.0001 shot next1.png\nat 3000.0004 shot next2.png\nat 3001 shot menu.png\n"
                                "at 3002 stop\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(rowText(loadShot("finish.png").frame, 23, 18, 7), "FINISH!");
  // The first two shots come 0.1 ms and 0.4 ms after the key, to catch a title that shows for only
  // a frame or so.
  for (const char* name : {"next1.png", "next2.png", "menu.png"}) {
    EXPECT_FALSE(showsTitle(loadShot(name).frame)) << name;
  }
  EXPECT_TRUE(showsMenu(loadShot("menu.png").frame));
}

// Unlike the 3 in the test above, this entry ends the run but does not dismiss the title, which
// stays until the x at 3002 s. FINISH! is still on row 23 because the title is drawn over the
// finished run.
TEST(GameFlow, ACodeZeroEntryAfterARunShowsTheTitleOverTheRun) {
  ReplayRun run = runReplayTool(toRun + "at 3000 key char:0\nat 3001 shot title.png\nat 3002 key x\n"
                                        "at 3003 shot menu.png\nat 3004 stop\n");
  EXPECT_EQ(run.status, 0) << run.err;
  FrameBuffer title = loadShot("title.png").frame;
  EXPECT_TRUE(showsTitle(title));
  EXPECT_EQ(rowText(title, 23, 18, 7), "FINISH!");
  // Pixel row 100 lies in text row 13, between the title on row 12 and the prompt on row 14, where
  // the run's picture must show through.
  EXPECT_EQ(title[100 * screenWidth + 160], 15) << "the paper stays around the letters";
  EXPECT_TRUE(showsMenu(loadShot("menu.png").frame));
}

// The pause lasts from 26.5 s to 86.5 s. The clock reads 0:20 before it, during it and just after
// it, and 0:30 at 96.6 s, since only about 10 of the 70 seconds since the first shot count. The
// first shot precedes the key of the same time in the script, so it shows the run unpaused.
// Lower-case p pauses here and capital P resumes; the next test swaps them.
TEST(GameFlow, PPausesAndResumesAndTheClockSkipsPausedTime) {
  ReplayRun run = runReplayTool(toRun +
                                "at 26.5 shot before.png\nat 26.5 key p\nat 27 shot paused.png\n"
                                "at 86 shot stillPaused.png\nat 86.5 key P\nat 86.6 shot resumed.png\n"
                                "at 96.6 shot later.png\nat 97 stop\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(rowText(loadShot("before.png").frame, 25, 1, 9), "TIME 0:20");
  EXPECT_EQ(rowText(loadShot("paused.png").frame, 24, 1, 6), "PAUSED");
  FrameBuffer stillPaused = loadShot("stillPaused.png").frame;
  EXPECT_EQ(rowText(stillPaused, 24, 1, 6), "PAUSED");
  EXPECT_EQ(rowText(stillPaused, 25, 1, 9), "TIME 0:20");
  FrameBuffer resumed = loadShot("resumed.png").frame;
  // Six blanks mean that the word PAUSED has been erased, not merely left behind.
  EXPECT_EQ(rowText(resumed, 24, 1, 6), "      ");
  EXPECT_EQ(rowText(resumed, 25, 1, 9), "TIME 0:20");
  EXPECT_EQ(rowText(loadShot("later.png").frame, 25, 1, 9), "TIME 0:30");
}

// Neither the esc nor the q at 21 s ends the pause or the program. They are not kept for later
// either: the run is still going at 24 s, and only the esc at 25 s quits.
TEST(GameFlow, EscWhilePausedDoesNothingAndQuitsAfterResuming) {
  ReplayRun run = runReplayTool(toRun +
                                "at 20 key P\nat 21 key esc\nat 21 key q\nat 22 shot paused.png\n"
                                "at 23 key p\nat 24 shot resumed.png\nat 25 key esc\nat 26 shot after.png\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(rowText(loadShot("paused.png").frame, 24, 1, 6), "PAUSED");
  EXPECT_EQ(rowText(loadShot("resumed.png").frame, 24, 1, 6), "      ");
  EXPECT_FALSE(shotExists("after.png"));
}

// Two 5s arrive together at 1 s. The first opens the refusal and the second dismisses it, so the
// menu is back 1 ms later. The single 5 at 2 s shows that the key does open a refusal when nothing
// follows it.
TEST(GameFlow, AKeyTypedAheadOnTheMenuEndsTheRefusalAtOnce) {
  ReplayRun run = runReplayTool(
      "at 0.5 key x\nat 1 key 5\nat 1 key 5\nat 1.001 shot typedAhead.png\n"
      "at 2 key 5\nat 2.001 shot refusal.png\nat 3 stop\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(showsMenu(loadShot("typedAhead.png").frame));
  EXPECT_NE(rowText(loadShot("refusal.png").frame, 11).find("INDIGO DYE"), std::string::npos);
}

// Both runs belong to one replay, so the second starts with the first one's score as its high
// score.
TEST(GameFlow, TheHighScoreHoldsAcrossRuns) {
  ReplayRun run = runReplayTool(toRun +
                                "at 2999 shot first.png\nat 3000 key x\nat 3001 key 6\nat 3002 key space\n"
                                "at 3010 shot second.png\nat 5999 shot secondEnd.png\nat 6000 key x\n"
                                "at 6001 shot menu.png\nat 6002 stop\n");
  EXPECT_EQ(run.status, 0) << run.err;
  FrameBuffer first = loadShot("first.png").frame;
  int firstScore = scoreOnRow(first, 1);
  EXPECT_GT(firstScore, 0);
  EXPECT_EQ(rowText(first, 24, 14, 15), "NEW HIGH SCORE!");
  // Row 1 holds the current score and row 2 the high score, both with the number from column 6 on.
  EXPECT_EQ(scoreOnRow(loadShot("second.png").frame, 2), firstScore);
  FrameBuffer secondEnd = loadShot("secondEnd.png").frame;
  int secondScore = scoreOnRow(secondEnd, 1);
  // Different scores show that the second run is not a repeat of the first.
  EXPECT_NE(secondScore, firstScore);
  // Compares two booleans, so the message must appear if the second score is higher and must be
  // absent if it is lower.
  EXPECT_EQ(rowText(secondEnd, 24, 14, 15) == "NEW HIGH SCORE!", secondScore > firstScore);
  EXPECT_TRUE(showsMenu(loadShot("menu.png").frame));
}

TEST(GameFlow, TheCloseKeyChangesNothingInTheMenuOrTheRun) {
  const std::string ending = "at 2999 shot finish.png\nat 3000 stop\n";
  // This first replay is the reference without close keys. Its 0.7 s shot is listed after the 3 s
  // key, so the test relies on events being taken by time, not by line order.
  ASSERT_EQ(runReplayTool(toRun + "at 0.7 shot menu.png\n" + ending).status, 0);
  // Both pictures are loaded before the second replay, which writes files of the same names.
  Shot menu = loadShot("menu.png");
  Shot finish = loadShot("finish.png");
  // Without this, two pictures that both failed to load could compare equal below.
  ASSERT_TRUE(menu.ok && finish.ok);

  ASSERT_EQ(runReplayTool("at 0.5 key x\nat 0.6 key close\nat 0.7 shot menu.png\nat 1 key 6\n"
                          "at 3 key space\nat 20 key close\nat 20.1 shot running.png\n" +
                          ending)
                .status,
            0);
  EXPECT_EQ(loadShot("menu.png").frame, menu.frame);
  // The close key must not pause the run either, so the place of the word PAUSED stays blank.
  EXPECT_EQ(rowText(loadShot("running.png").frame, 24, 1, 6), "      ");
  EXPECT_EQ(loadShot("finish.png").frame, finish.frame);
}

}  // namespace
