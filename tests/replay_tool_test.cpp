// The replay tool's interface: options, script, events, exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "screen/input.h"
#include "tests/replay_runner.h"
#include "tests/screen_reader.h"
#include "tools/replay.h"
#include "screen/key_codes.h"
#include "screen/quoted.h"

namespace {

using namespace std::string_literals;

// Looks in the folder that the runs of one test share, so a shot left by an earlier run in that
// test counts too.
bool shotExists(const std::string& name) { return std::filesystem::exists(testFolder() + "/" + name); }

TEST(ReplayScript, KeyNamesGiveTheWindowsEntries) {
  // A nullopt row is a name the parser knows but that puts no entry in the key queue, as f10 or
  // shift. That differs from an unknown name, which is an error.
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
    // An empty string from parseReplayScript means the script was accepted; otherwise it holds the
    // message.
    ASSERT_EQ(parseReplayScript(std::string("at 1 key ") + name, events), "") << name;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, ReplayCommand::key);
    EXPECT_EQ(events[0].keyEntry, entry) << name;
  }
}

// A script saved with CR, LF or CR LF line ends, or all three mixed.
TEST(ReplayScript, TakesCrLfAndCrLfAsLineEnds) {
  for (const char* end : {"\n", "\r", "\r\n"}) {
    std::vector<ReplayEvent> events;
    const std::string script = std::string("at 1 shot a.png") + end + "# note" + end + end + "at 2 stop" + end;
    ASSERT_EQ(parseReplayScript(script, events), "") << quoted(end);
    ASSERT_EQ(events.size(), 2u) << quoted(end);
    EXPECT_EQ(events[0].file, "a.png") << quoted(end);
    EXPECT_EQ(events[1].command, ReplayCommand::stop);
    EXPECT_EQ(events[1].line, 4) << quoted(end);
  }
  std::vector<ReplayEvent> events;
  EXPECT_EQ(parseReplayScript("at 1 key a\rat 2 key b\r\nat 3 key c\n\rat 4 jump", events), "line 5: unknown command 'jump'");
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
  // Both keys are due at 2: a stands first in the script and must stay first.
  EXPECT_EQ(events[3].keyEntry, 'a');
  EXPECT_EQ(events[4].keyEntry, 'b');
}

TEST(ReplayTool, RefusesBadScriptLinesBeforeTheGameStarts) {
  // Each message is searched for in the error output, so some rows give only its start; a closing
  // newline also pins its end. The 309 nines are about 1e309, above the largest double of about
  // 1.8e308. The s suffix keeps the bytes after a NUL, where a plain literal would be cut.
  const std::pair<std::string, std::string> cases[] = {
      {"at 1 jump", "line 2: unknown command 'jump'"},
      {"at 1 key foo", "line 2: unknown key name 'foo'"},
      {"at 1 key ab", "line 2: unknown key name 'ab'"},
      {"at 1 key", "line 2: missing key"},
      {"at 1 key a b", "line 2: unexpected 'b' after the key"},
      {"at 1 key char:256", "line 2: character code must be 0 to 255 in 'char:256'"},
      {"at 1 key ext:0", "line 2: extended code"},
      {"at -1 key a", "line 2: time '-1' is not a non-negative number"},
      {"at x key a", "line 2: time 'x'"},
      {"at 1e3 key a", "line 2: time '1e3'"},
      {"at " + std::string(309, '9') + " key a", "line 2: time '" + std::string(309, '9') + "' is too large"},
      {"at 1 shot", "line 2: missing file name"},
      {"at 1 stop now", "line 2: unexpected 'now' after \"stop\""},
      {"at 1", "line 2: missing command"},
      {"key a", "line 2: expected \"at T COMMAND\""},
      // The whole offending text, NUL and control bytes escaped; a file
      // name with a NUL would write to the name before it.
      {"at 1 shot shot\0evil.png"s, "line 2: the file name 'shot\\x00evil.png' holds a NUL byte\n"},
      {"at 1 key a\0b"s, "line 2: unknown key name 'a\\x00b'\n"},
      {"at 1 key \x1b[2J\x7f\xc3\xa9", "line 2: unknown key name '\\x1B[2J\\x7F\\xC3\\xA9'\n"},
      {"at 1\0 key a"s, "line 2: time '1\\x00'"},
  };
  for (const auto& [line, message] : cases) {
    // The bad line stands second, after a shot due at 0. If the tool played events before it had
    // read the whole script, early.png would exist.
    ReplayRun run = runReplayTool("at 0 shot early.png\n" + line + "\nat 1 stop\n");
    EXPECT_EQ(run.status, 2) << quoted(line);
    EXPECT_NE(run.err.find("'script.txt': " + message), std::string::npos) << quoted(line) << ": " << run.err;
    // One newline in all: the quoted text must not break the message into several lines.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(shotExists("early.png")) << quoted(line);
    // The name that would be left if "shot\0evil.png" were cut at its NUL.
    EXPECT_FALSE(shotExists("shot"));
  }
}

TEST(ReplayTool, RefusesBadOptions) {
  // The shell splits each string into words and script.txt follows them. So a bare --tick takes
  // script.txt as its value, and other.txt becomes a first script with script.txt the second. The
  // clock named in a message is uptime plus limit: with --limit 1e6 it is 3600 + 1000000 =
  // 1003600, the 3600 being the default uptime. Near 1e10 neighbouring doubles lie about 1.9e-6
  // apart, so adding 1e-7 changes nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"--tick 0", "--tick must be above 0"},
      {"--tick -1", "--tick must be above 0"},
      {"--uptime -1", "--uptime must be 0 or more"},
      {"--limit -1", "--limit must be 0 or more"},
      {"--tick", "--tick needs a number, not 'script.txt'"},
      {"--tick abc", "--tick needs a number, not 'abc'"},
      {"--limit nan", "--limit needs a number, not 'nan'"},
      {"--fast", "unknown option '--fast'"},
      {"other.txt", "more than one script"},
      // No machine is up that long; past 3.4e38 s the game's float clock is infinite.
      {"--uptime 1e300 --tick 1", "--uptime must be at most 1e10"},
      {"--uptime 1e39 --tick 1e24 --limit 1e28", "--uptime must be at most 1e10"},
      {"--uptime 5e12", "--uptime must be at most 1e10"},
      {"--uptime 10000000001", "--uptime must be at most 1e10"},
      // Ticks that stop moving the clock before it reaches the limit.
      {"--uptime 0 --tick 5e-324 --limit 1", "--tick must be above 0 and large enough to move a clock of 1 seconds"},
      {"--tick 1e-13 --limit 1e6", "--tick must be above 0 and large enough to move a clock of 1003600 seconds"},
      {"--uptime 1e10 --tick 1e-7", "--tick must be above 0 and large enough to move a clock of 10000036000 seconds"},
      // A limit that would take the clock longer to reach than anyone waits.
      {"--tick 1e-9 --limit 30", "--limit 30 over --tick 1e-09 is 3e+10 readings of the clock, more than 3.6e+08"},
      {"--tick 1e-4 --limit 36001", "--limit 36001 over --tick 0.0001 is 3.6001e+08 readings of the clock"},
  };
  for (const auto& [options, message] : cases) {
    ReplayRun run = runReplayTool("at 0 shot early.png\nat 1 stop\n", options);
    EXPECT_EQ(run.status, 2) << options;
    EXPECT_NE(run.err.find(std::string("pigment-replay: ") + message), std::string::npos) << options << ": " << run.err;
    EXPECT_FALSE(shotExists("early.png")) << options;
  }
  // No script named at all is a usage error too.
  EXPECT_EQ(runReplayTool("", "", false).status, 2);
  // The accepted side of the same bounds: 1 / 1e-7 is 1e7 readings, below the 3.6e8 allowed.
  EXPECT_EQ(runReplayTool("at 0.01 stop\n", "--uptime 0 --tick 1e-7 --limit 1").status, 0);
  // 1e-5 is more than the gap between doubles at 1e10, so the clock still moves.
  EXPECT_EQ(runReplayTool("at 0.01 stop\n", "--uptime 1e10 --tick 1e-5 --limit 1").status, 0);
  // With uptime and limit both 0 the clock need not get beyond 0, where even the smallest double
  // moves it.
  EXPECT_EQ(runReplayTool("at 0 stop\n", "--uptime 0 --tick 5e-324 --limit 0").status, 0);
}

TEST(ReplayTool, HelpTellsWhenEventsApplyAndPlaysNothing) {
  // The script is named after --help, so a missing early.png shows that help ends the tool before
  // any play.
  ReplayRun run = runReplayTool("at 0 shot early.png\n", "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("usage: pigment-replay ")) << run.out;
  EXPECT_NE(run.out.find("keys at the first keyboard poll at or after T"), std::string::npos);
  EXPECT_NE(run.out.find("shots and stops at the first reading of the clock"), std::string::npos);
  EXPECT_NE(run.out.find("a stop due at or before S wins over it"), std::string::npos);
  EXPECT_NE(run.out.find("a pipe waits for its writer"), std::string::npos);
  EXPECT_NE(run.out.find("FILE must be a regular file"), std::string::npos);
  EXPECT_FALSE(shotExists("early.png"));
}

// Only a regular file or a pipe is a script: a directory used to play as an
// empty script, and /dev/zero was read until memory ran out.
TEST(ReplayTool, ReadsTheScriptOnlyFromARegularFileOrAPipeOfAtMost16MiB) {
  // The paths go in as the options with no script.txt after them, so each is the only script
  // named.
  const std::pair<const char*, const char*> cases[] = {
      {"missing.txt", "cannot read the script 'missing.txt': No such file or directory"},
      {".", "cannot read the script '.': not a regular file or a pipe"},
      {"/dev/zero", "cannot read the script '/dev/zero': not a regular file or a pipe"},
      {"/dev/null", "cannot read the script '/dev/null': not a regular file or a pipe"},
  };
  for (const auto& [path, message] : cases) {
    ReplayRun run = runReplayTool("", path, false);
    EXPECT_EQ(run.status, 2) << path;
    EXPECT_EQ(run.err, std::string("pigment-replay: ") + message + "\n") << path;
  }
  // A playable script, padded with comment lines to the size given.
  auto padded = [](std::size_t size) {
    std::string script = "at 0.01 stop\n";
    script.reserve(size);
    while (script.size() + 64 <= size) script.append("#").append(62, '-').append("\n");
    // What is left is below 64 bytes and must be at least 2, for the # and the line end; less
    // would wrap the unsigned subtraction. For 16 MiB it is 51, which gives 49 dashes.
    std::size_t dashes = size - script.size() - 2;
    script.append("#").append(dashes, '-').append("\n");
    return script;
  };
  constexpr std::size_t mebibyte = 1 << 20;
  // Exactly 16 MiB is still accepted, one byte more is not.
  EXPECT_EQ(runReplayTool(padded(16 * mebibyte)).status, 0);
  ReplayRun run = runReplayTool(padded(16 * mebibyte + 1));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "pigment-replay: the script 'script.txt' is larger than 16 MiB\n");
}

TEST(ReplayScript, ReadsAPipeToItsEndOrTo16MiB) {
  constexpr std::size_t cap = 16 << 20;
  // A short script, the largest accepted size and one byte beyond it.
  for (std::size_t size : {std::size_t{13}, cap, cap + 1}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The writing needs its own thread: a pipe holds far less than 16 MiB, so a write from this
    // one would block before the reading began.
    std::thread writer([&] {
      std::string bytes(size, '#');
      // A write may take only part of the bytes, so it goes on from what is done.
      for (std::size_t done = 0; done < size;) {
        ssize_t count = write(ends[1], bytes.data() + done, size - done);
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
      }
      // The reader sees the end of the pipe only when its last write end closes.
      close(ends[1]);
    });
    std::string text;
    // readReplayScript takes a path, and Linux lets the pipe be opened again through this one.
    std::string error = readReplayScript("/proc/self/fd/" + std::to_string(ends[0]), text);
    // Join before closing the read end: a write to a pipe without readers would raise SIGPIPE and
    // end the test program.
    writer.join();
    close(ends[0]);
    if (size <= cap) {
      EXPECT_EQ(error, "") << size;
      EXPECT_EQ(text.size(), size);
    } else {
      EXPECT_NE(error.find("is larger than 16 MiB"), std::string::npos) << error;
      // A refused script leaves no partial text behind.
      EXPECT_EQ(text, "");
    }
  }
}

TEST(ReplayTool, StopEndsAtOnceWithStatusZero) {
  // Written in reverse order of time: the shot at 1 is taken, the stop at 2 ends the run, and the
  // shot at 3 is never reached.
  ReplayRun run = runReplayTool("at 3 shot late.png\nat 2 stop\nat 1 shot early.png\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(shotExists("early.png"));
  EXPECT_FALSE(shotExists("late.png"));
}

TEST(ReplayTool, PassingTheLimitEndsWithStatusThree) {
  // The shots stand on either side of the limit of 5 s. With no stop in the script, the limit is
  // what ends the run, and status 3 tells that from a stop's 0.
  ReplayRun run = runReplayTool("at 4.9 shot early.png\nat 5.1 shot late.png\n", "--limit 5");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("limit"), std::string::npos) << run.err;
  EXPECT_TRUE(shotExists("early.png"));
  EXPECT_FALSE(shotExists("late.png"));
}

TEST(ReplayTool, AShotThatCannotBeWrittenEndsWithStatusTwo) {
  // Status 2 also means a refused script; early.png shows that here the play had begun and ended
  // only at the failing shot.
  ReplayRun run = runReplayTool("at 1 shot early.png\nat 2 shot no/such/folder.png\nat 3 shot late.png\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "pigment-replay: 'script.txt': line 2: cannot write the picture 'no/such/folder.png'\n");
  EXPECT_TRUE(shotExists("early.png"));
  EXPECT_FALSE(shotExists("late.png"));
}

// Gives an empty string for a file that cannot be opened, so a caller that needs the file must
// check for that.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A disk that fills up (here a limit on file size, its signal ignored, so
// that writes fail as on a full disk): a shot that breaks off leaves the
// picture that was there before, or none, and nothing else.
TEST(ReplayTool, AShotThatBreaksOffLeavesThePreviousPictureOrNone) {
  // The x leaves the title for the menu, so both shots here are of the menu.
  const std::string toMenu = "at 0.5 key x\nat 1 shot kept.png\nat 1.5 shot new.png\n";
  // Run without the limit, to put a complete title picture in place. The next run shares the
  // folder and tries to replace it.
  ASSERT_EQ(runReplayTool("at 0.2 shot kept.png\nat 0.3 stop\n").status, 0);
  const std::string before = fileBytes(testFolder() + "/kept.png");
  // Without this check, a picture missing both before and after would pass as unchanged.
  ASSERT_FALSE(before.empty());
  // 4 blocks of 512 bytes: more than the title's picture, less than the menu's.
  ReplayRun run = runReplayTool(toMenu, "", true, "ulimit -f 4 && trap '' XFSZ && ");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("line 2: cannot write the picture 'kept.png'"), std::string::npos) << run.err;
  // Compared inside EXPECT_TRUE, which keeps the picture's raw bytes out of the failure message.
  EXPECT_TRUE(fileBytes(testFolder() + "/kept.png") == before) << "kept.png changed";
  EXPECT_FALSE(shotExists("new.png"));
  // The whole folder is listed, so a partly written file under some other name would show as well.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(testFolder())) {
    left.push_back(entry.path().filename());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"err.txt", "kept.png", "out.txt", "script.txt"}));
}

// A FIFO that nobody reads held the tool for ever, and a device would be
// written to: shots go only to regular files.
TEST(ReplayTool, ShotsGoOnlyToRegularFiles) {
  // testFolder empties the folder at this first call, before the FIFO is made, so the runs below
  // find it there.
  ASSERT_EQ(mkfifo((testFolder() + "/pipe.png").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"pipe.png", "line 1: cannot write the picture 'pipe.png'\n"},
      {"/dev/null", "line 1: cannot write the picture '/dev/null'\n"},
      {".", "line 1: cannot write the picture '.'\n"},
  };
  for (const auto& [file, message] : cases) {
    // The timeout command ends a tool that hangs after 20 s and returns 124, so the test fails
    // rather than waiting for ever.
    ReplayRun run = runReplayTool(std::string("at 1 shot ") + file + "\nat 2 stop\n", "", true, "timeout 20 ");
    EXPECT_EQ(run.status, 2) << file;
    EXPECT_TRUE(run.err.ends_with(message)) << run.err;
  }
}

// The count-down reads only the clock, for three seconds: shots and stops
// apply there, keys wait for the first poll after it.
TEST(ReplayTool, ShotsAndStopsApplyDuringTheCountDownKeysAtTheNextPoll) {
  // After the title and the choice of 6, the space at 2 starts the count-down, which lasts until
  // about 5.
  const std::string toCountDown = "at 0.5 key x\nat 1 key 6\nat 2 key space\n";
  ReplayRun run = runReplayTool(toCountDown +
                                "at 2.5 shot ready.png\nat 2.6 key esc\nat 3.2 shot set.png\n"
                                "at 4.9 shot go.png\nat 5.5 shot after.png\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // A row is 40 characters wide: 16 + 8 + 16 here, 17 + 6 + 17 for SET and 19 + 3 + 18 for GO!,
  // whose odd length puts the extra blank on the left.
  EXPECT_EQ(rowText(loadShot("ready.png").frame, 13), std::string(16, ' ') + "READY..." + std::string(16, ' '));
  EXPECT_EQ(rowText(loadShot("set.png").frame, 13), std::string(17, ' ') + "SET..." + std::string(17, ' '));
  EXPECT_EQ(rowText(loadShot("go.png").frame, 13), std::string(19, ' ') + "GO!" + std::string(18, ' '));
  // The Esc due at 2.6 waits for a keyboard poll, yet that poll still comes before the shot due at
  // 5.5.
  EXPECT_FALSE(shotExists("after.png")) << "Esc quits at the first poll after the count-down";

  // The stop falls within the count-down. Held back until the next poll like a key, it would lose
  // to the limit at 3 and give status 3.
  EXPECT_EQ(runReplayTool(toCountDown + "at 2.468 stop\n", "--limit 3").status, 0);
  // A reading that passes the limit applies the stop due before it first;
  // one due after the limit never applies.
  EXPECT_EQ(runReplayTool("at 0.9 stop\n", "--tick 0.7 --limit 1").status, 0);
  // Steps of 0.7 pass the limit of 1 at the reading 1.4. A stop due exactly at the limit still
  // wins.
  EXPECT_EQ(runReplayTool("at 1 stop\n", "--tick 0.7 --limit 1").status, 0);
  // Due before the reading at 1.4 but after the limit, so the limit decides.
  EXPECT_EQ(runReplayTool("at 1.2 stop\n", "--tick 0.7 --limit 1").status, 3);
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
    // The trace must hold nothing but seed lines; the 5 characters cut off below are "seed ".
    ASSERT_TRUE(line.starts_with("seed ")) << line;
    seeds.push_back(line.substr(5));
  }
  ASSERT_EQ(seeds.size(), 2u) << run.out;
  for (const std::string& seed : seeds) {
    // Rules out a sign or an exponent, so the count below covers the digits of the number alone.
    EXPECT_EQ(seed.find_first_not_of("0123456789."), std::string::npos) << seed;
    // Seventeen significant digits are enough to give back the exact double: four before the point
    // here and thirteen after it.
    EXPECT_EQ(std::count_if(seed.begin(), seed.end(), [](char c) { return c >= '0' && c <= '9'; }), 17) << seed;
  }
  // Each seed lies close to the clock when space starts the run: the default uptime of 3600 plus
  // 2, and plus 3002 for the second.
  EXPECT_NEAR(std::stod(seeds[0]), 3602.0, 0.01);
  EXPECT_NEAR(std::stod(seeds[1]), 6602.0, 0.01);
}

TEST(ReplayTool, AppliesEventsInTimeOrderThenScriptOrder) {
  // Out of file order: x ends the title, 3 then picks its analyte.
  EXPECT_EQ(runReplayTool("at 1.5 key 3\nat 1 key x\nat 1.6 shot a.png\nat 2 stop\n").status, 0);
  // Each run takes its shot under another name, so a picture left in the shared folder by the run
  // before cannot pass for it.
  EXPECT_NE(rowText(loadShot("a.png").frame, 11).find("QUINACRIDONE"), std::string::npos);
  // Equal times: script order.
  EXPECT_EQ(runReplayTool("at 1 key x\nat 1 key 3\nat 1.6 shot b.png\nat 2 stop\n").status, 0);
  EXPECT_NE(rowText(loadShot("b.png").frame, 11).find("QUINACRIDONE"), std::string::npos);
  EXPECT_EQ(runReplayTool("at 1 key 3\nat 1 key x\nat 1.6 shot c.png\nat 2 stop\n").status, 0);
  // The same two keys at the same time but swapped in the script lead to another screen, which
  // shows that script order decides between equal times.
  EXPECT_NE(rowText(loadShot("c.png").frame, 12).find("BLACK MARKER"), std::string::npos);
}

}  // namespace
