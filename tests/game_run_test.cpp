// Runs and title screens played in-process on the headless platform, with
// every keyboard poll watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "screen/input.h"
#include "tests/screen_reader.h"
#include "tools/replay.h"
#include "screen/layer.h"
#include "screen/platform.h"
#include "screen/screen_state.h"

namespace {

class GameInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    static char name[] = "gameRunTest";
    char* argv[] = {name};
    startUpLayer(1, argv);
    highScore = 0;
    setUpDisplay();
  }
  void TearDown() override { startReplay({}, {}); }

  // Starts the replay of a script at a given uptime, as a fresh process would.
  static void replay(double uptime, const std::string& script, std::function<void(double)> watch = {},
                     double tick = ReplayOptions{}.tick) {
    resetKeyBuffer();
    setRandomState(327680);
    std::vector<ReplayEvent> events;
    ASSERT_EQ(parseReplayScript(script, events), "");
    ReplayOptions options;
    options.uptime = uptime;
    options.tick = tick;
    options.limit = 1e300;
    startReplay(options, events, std::move(watch));
  }

  // The distinct clock lines (columns 1 to 12 of row 25) a whole run shows,
  // leaving out readings where an arc crossed them.
  // A key ends the finish's wait, whenever that comes.
  static std::vector<std::string> clockLinesOfARun(double uptime, double tick = ReplayOptions{}.tick) {
    std::vector<std::string> lines;
    replay(
        uptime, "",
        [&](double) {
          if (rowText(graphicsScreen->frame, 23, 18, 7) == "FINISH!") pushKey('x');
          std::string text = rowText(graphicsScreen->frame, 25, 1, 12);
          if (text == std::string(12, ' ') || text.find('?') != std::string::npos) return;
          if (lines.empty() || lines.back() != text) lines.push_back(text);
        },
        tick);
    runChromatogram();
    return lines;
  }

  static std::string clockLine(int seconds) {
    std::string text = "TIME " + std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
                       std::to_string(seconds % 60);
    return text + std::string(12 - text.size(), ' ');
  }
};

TEST_F(GameInProcess, AnEqualScoreIsNoNewHighScore) {
  replay(5000.0, "at 3000 key x");
  runChromatogram();
  const std::int16_t knownScore = score;
  ASSERT_GT(knownScore, 0);

  struct Case {
    std::int16_t preset;
    bool newHighScore;
  };
  for (Case c : {Case{knownScore, false}, Case{static_cast<std::int16_t>(knownScore - 1), true},
                 Case{static_cast<std::int16_t>(knownScore + 1), false}}) {
    highScore = c.preset;
    replay(5000.0, "at 3000 key x");
    runChromatogram();
    EXPECT_EQ(score, knownScore);
    EXPECT_EQ(rowText(graphicsScreen->frame, 24, 14, 15) == "NEW HIGH SCORE!", c.newHighScore) << c.preset;
    EXPECT_EQ(highScore, c.newHighScore ? knownScore : c.preset);
    EXPECT_EQ(readKey(), "x") << "the key that ended the run stays in the buffer";
  }
}

TEST_F(GameInProcess, TheClockStartsAtZeroWithoutAMinusSignWhateverTheUptime) {
  // Ten days: times stored in steps of 1/16 s. Past 2^24 s (194 days) the
  // steps are 2 s and the stored start of the bands lies up to a second after
  // the readings of the first passes, so the unpaused time starts out negative.
  for (double uptime : {864000.0, 20000000.0}) {
    std::vector<std::string> lines = clockLinesOfARun(uptime);
    ASSERT_GT(lines.size(), 60u) << uptime;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i], clockLine(static_cast<int>(i))) << uptime << ", line " << i;
    }
  }
}

TEST_F(GameInProcess, TheClockLineStaysBetweenZeroAndTheLargestInt16AtAnyUptime) {
  // Stored times in steps of 1024 s, 2^19 s and 2^104 s: the unpaused time
  // of a pass is off by up to half a step either way, far past 16 bits. The
  // ticks keep the waits for such stored times short; with the larger two the
  // unpaused time passes 32767 s within the run.
  struct Case {
    double uptime;
    double tick;
    const char* lastLine;
  };
  for (Case c : {Case{1e10, 1.0, nullptr}, Case{5e12, 1000.0, "TIME 546:07"}, Case{3e38, 1e29, "TIME 546:07"}}) {
    std::vector<std::string> lines = clockLinesOfARun(c.uptime, c.tick);
    ASSERT_FALSE(lines.empty()) << c.uptime;
    int previous = 0;
    for (const std::string& line : lines) {
      int minutes = 0, seconds = 0;
      char end = 0;
      std::string text = line.substr(0, line.find_last_not_of(' ') + 1);
      ASSERT_EQ(std::sscanf(text.c_str(), "TIME %d:%2d%c", &minutes, &seconds, &end), 2) << c.uptime << ": " << line;
      int shown = minutes * 60 + seconds;
      ASSERT_GE(shown, previous) << c.uptime << ": " << line;
      ASSERT_LE(shown, 32767) << c.uptime << ": " << line;
      previous = shown;
    }
    if (c.lastLine) {
      EXPECT_EQ(lines.back(), std::string(c.lastLine) + " ") << c.uptime;
    }
  }
}

TEST_F(GameInProcess, TheClockGoesFromNineFiftyNineToTenMinutesWithNothingStray) {
  // This uptime seeds a run of about 706 seconds.
  std::vector<std::string> lines = clockLinesOfARun(3615.1845);
  ASSERT_GT(lines.size(), 601u);
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], clockLine(static_cast<int>(i))) << i;
  EXPECT_EQ(lines[599], "TIME 9:59   ");
  EXPECT_EQ(lines[600], "TIME 10:00  ");
}

class TitleInProcess : public GameInProcess {
 protected:
  std::vector<double> shiftIntervals(double uptime) {
    std::vector<double> shifts;
    replay(uptime, "at 2 key x", [&](double now) {
      int color = cellColor(graphicsScreen->frame, 12, 4);
      colors.push_back(color);
      if (colors.size() > 2 && color != colors[colors.size() - 2]) shifts.push_back(now);
    });
    showTitleScreen();
    std::vector<double> intervals;
    for (std::size_t i = 1; i < shifts.size(); ++i) intervals.push_back(shifts[i] - shifts[i - 1]);
    return intervals;
  }
  std::vector<int> colors;
};

TEST_F(TitleInProcess, TheFirstFramesStartTheGradientAtOneThenTwo) {
  shiftIntervals(3600.0);
  ASSERT_GT(colors.size(), 3u);
  EXPECT_EQ(colors[0], 0) << "nothing drawn before the first poll";
  EXPECT_EQ(colors[1], 1);
  EXPECT_EQ(colors[2], 2);
  EXPECT_EQ(readKey(), "") << "the key that ended the title is dropped";
}

TEST_F(TitleInProcess, ShiftsComeEveryQuarterTenthOfASecondAfterAnHourOfUptime) {
  std::vector<double> intervals = shiftIntervals(3600.0);
  ASSERT_GT(intervals.size(), 70u);
  for (double interval : intervals) {
    EXPECT_GE(interval, 0.0249);
    EXPECT_LE(interval, 0.0262);
  }
}

TEST_F(TitleInProcess, ShiftsComeIrregularlyAfterTenDaysOfUptime) {
  std::vector<double> intervals = shiftIntervals(864000.0);
  ASSERT_GT(intervals.size(), 30u);
  auto [shortest, longest] = std::minmax_element(intervals.begin(), intervals.end());
  EXPECT_LT(*shortest, 0.001) << "a shift on the very next frame";
  EXPECT_GT(*longest, 0.05);
  EXPECT_LT(*longest, 0.057);
}

}  // namespace
