// The replay tool's interface: options, script, events, exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <sstream>

#include "screen/input.h"
#include "tests/replay_runner.h"
#include "tests/screen_reader.h"
#include "tools/replay.h"
#include "screen/key_codes.h"

namespace {

bool shotExists(const std::string& name) { return std::filesystem::exists(testFolder() + "/" + name); }

TEST(ReplayScript, KeyNamesGiveTheWindowsEntries) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"6", '6'},
      {"p", 'p'},
      {"P", 'P'},
      {"#", '#'},
      {"~", '~'},
      {"space", 32},
      {"esc", 27},
      {"enter", 13},
      {"tab", 9},
      {"backspace", 8},
      {"up", extendedKey(72)},
      {"down", extendedKey(80)},
      {"left", extendedKey(75)},
      {"right", extendedKey(77)},
      {"home", extendedKey(71)},
      {"end", extendedKey(79)},
      {"pgup", extendedKey(73)},
      {"pgdn", extendedKey(81)},
      {"ins", extendedKey(82)},
      {"del", extendedKey(83)},
      {"f1", extendedKey(59)},
      {"f9", extendedKey(67)},
      {"f10", std::nullopt},
      {"f11", extendedKey(133)},
      {"f12", extendedKey(134)},
      {"close", closeKey},
      {"shift", std::nullopt},
      {"ctrl", std::nullopt},
      {"alt", std::nullopt},
      {"char:0", 0},
      {"char:255", 255},
      {"ext:1", extendedKey(1)},
      {"ext:255", extendedKey(255)},
  };
  for (const auto& [name, entry] : cases) {
    std::vector<ReplayEvent> events;
    ASSERT_EQ(parseReplayScript(std::string("at 1 key ") + name, events), "") << name;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, ReplayCommand::key);
    EXPECT_EQ(events[0].keyEntry, entry) << name;
  }
}

TEST(ReplayScript, SortsByTimeKeepingScriptOrderAndSkipsCommentsAndBlanks) {
  std::vector<ReplayEvent> events;
  ASSERT_EQ(parseReplayScript("# comment\n\nat 2 key a\n  # indented comment\nat 1.5 shot my picture.png\r\n"
                              "at 2 key b\nat .5 stop\nat 0 key c\n",
                              events),
            "");
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].line, 8);
  EXPECT_EQ(events[1].line, 7);
  EXPECT_EQ(events[1].command, ReplayCommand::stop);
  EXPECT_EQ(events[2].file, "my picture.png");
  EXPECT_DOUBLE_EQ(events[2].time, 1.5);
  EXPECT_EQ(events[3].keyEntry, 'a');
  EXPECT_EQ(events[4].keyEntry, 'b');
}

TEST(ReplayTool, RefusesBadScriptLinesBeforeTheGameStarts) {
  const std::pair<const char*, const char*> cases[] = {
      {"at 1 jump", "line 2: unknown command \"jump\""},
      {"at 1 key foo", "line 2: unknown key name \"foo\""},
      {"at 1 key ab", "line 2: unknown key name \"ab\""},
      {"at 1 key", "line 2: missing key"},
      {"at 1 key a b", "line 2: unexpected"},
      {"at 1 key char:256", "line 2: character code"},
      {"at 1 key ext:0", "line 2: extended code"},
      {"at -1 key a", "line 2: time \"-1\" is not a non-negative number"},
      {"at x key a", "line 2: time \"x\""},
      {"at 1e3 key a", "line 2: time \"1e3\""},
      {"at 1 shot", "line 2: missing file name"},
      {"at 1 stop now", "line 2: unexpected"},
      {"at 1", "line 2: missing command"},
      {"key a", "line 2: expected \"at T COMMAND\""},
  };
  for (const auto& [line, message] : cases) {
    ReplayRun run = runReplayTool(std::string("at 0 shot early.png\n") + line + "\nat 1 stop\n");
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_NE(run.err.find(std::string("script.txt: ") + message), std::string::npos) << line << ": " << run.err;
    EXPECT_FALSE(shotExists("early.png")) << line;
  }
}

TEST(ReplayTool, RefusesBadOptions) {
  const char* cases[] = {
      "--tick 0", "--tick -1", "--uptime -1", "--limit -1", "--uptime 1e300 --tick 1",
      "--tick", "--tick abc", "--fast", "other.txt",
  };
  for (const char* options : cases) {
    ReplayRun run = runReplayTool("at 0 shot early.png\nat 1 stop\n", options);
    EXPECT_EQ(run.status, 2) << options;
    EXPECT_NE(run.err.find("pigment-replay: "), std::string::npos) << options;
    EXPECT_FALSE(shotExists("early.png")) << options;
  }
  EXPECT_EQ(runReplayTool("", "", false).status, 2);
  EXPECT_EQ(runReplayTool("", "missing.txt", false).status, 2);
  EXPECT_EQ(runReplayTool("at 0.01 stop\n", "--uptime 0 --tick 1e-7").status, 0);
}

TEST(ReplayTool, StopEndsAtOnceWithStatusZero) {
  ReplayRun run = runReplayTool("at 3 shot late.png\nat 2 stop\nat 1 shot early.png\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(shotExists("early.png"));
  EXPECT_FALSE(shotExists("late.png"));
}

TEST(ReplayTool, PassingTheLimitEndsWithStatusThree) {
  ReplayRun run = runReplayTool("at 4.9 shot early.png\nat 5.1 shot late.png\n", "--limit 5");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("limit"), std::string::npos) << run.err;
  EXPECT_TRUE(shotExists("early.png"));
  EXPECT_FALSE(shotExists("late.png"));
}

TEST(ReplayTool, AShotThatCannotBeWrittenEndsWithStatusTwo) {
  ReplayRun run = runReplayTool("at 1 shot early.png\nat 2 shot no/such/folder.png\nat 3 shot late.png\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("script.txt: line 2: "), std::string::npos) << run.err;
  EXPECT_TRUE(shotExists("early.png"));
  EXPECT_FALSE(shotExists("late.png"));
}

TEST(ReplayTool, TracePrintsEverySeedAsSeventeenDigits) {
  // Two runs, one seed each.
  ReplayRun run = runReplayTool(
      "at 0.5 key x\nat 1 key 6\nat 2 key space\nat 3000 key x\nat 3001 key 6\nat 3002 key space\n"
      "at 6000 key x\nat 6001 key esc\n",
      "--trace");
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> seeds;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.starts_with("seed ")) << line;
    seeds.push_back(line.substr(5));
  }
  ASSERT_EQ(seeds.size(), 2u) << run.out;
  for (const std::string& seed : seeds) {
    EXPECT_EQ(seed.find_first_not_of("0123456789."), std::string::npos) << seed;
    EXPECT_EQ(std::count_if(seed.begin(), seed.end(), [](char c) { return c >= '0' && c <= '9'; }), 17) << seed;
  }
  EXPECT_NEAR(std::stod(seeds[0]), 3602.0, 0.01);
  EXPECT_NEAR(std::stod(seeds[1]), 6602.0, 0.01);
}

TEST(ReplayTool, AppliesEventsInTimeOrderThenScriptOrder) {
  // Out of file order: x ends the title, 3 then picks its analyte.
  EXPECT_EQ(runReplayTool("at 1.5 key 3\nat 1 key x\nat 1.6 shot a.png\nat 2 stop\n").status, 0);
  EXPECT_NE(rowText(loadShot("a.png").frame, 11).find("QUINACRIDONE"), std::string::npos);
  // Equal times: script order.
  EXPECT_EQ(runReplayTool("at 1 key x\nat 1 key 3\nat 1.6 shot b.png\nat 2 stop\n").status, 0);
  EXPECT_NE(rowText(loadShot("b.png").frame, 11).find("QUINACRIDONE"), std::string::npos);
  EXPECT_EQ(runReplayTool("at 1 key 3\nat 1 key x\nat 1.6 shot c.png\nat 2 stop\n").status, 0);
  EXPECT_NE(rowText(loadShot("c.png").frame, 12).find("BLACK MARKER"), std::string::npos);
}

}  // namespace
