/*
 * Tests the screen layer on the headless platform: window titles, palette conversion, which rows a
 * display cycle sends to the window, and when a change wakes the display early. Drawing and
 * palette calls flag rows as changed; runDisplayCycle() then compares them with what the window
 * shows, puts only the rows that differ and clears the flags. Most tests call cycles by hand,
 * while the loop test runs runEvery10Ms() on a virtual clock. The screen exists only between
 * setScreenMode(13) and setScreenMode(0), so the fixture opens and closes it around each test.
 */
#include "screen/display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "screen/palette.h"
#include "screen/platform.h"
#include "screen/platform/headless/headless.h"
#include "screen/display_lock.h"
#include "screen/display_thread.h"
#include "screen/display_wake.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/text.h"
#include "screen/layer.h"
#include "screen/screen_state.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { setScreenMode(13); }
  void TearDown() override { setScreenMode(0); }
  // Valid only while a screen is open, and looked up on each call because setScreenMode(13) may
  // replace the screen in the middle of a test.
  ScreenState& screen() { return *graphicsScreen; }
};

// The directory goes first, so the dot in dir.d does no harm, and then only the last extension:
// archive.tar.gz keeps its .tar. A path that ends in a slash leaves an empty title.
TEST(WindowTitle, CutsDirectoryAndLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/games/pigment-separation", "pigment-separation"},
      {"pigment-separation", "pigment-separation"},
      {"./build/game.exe", "game"},
      {"dir.d/archive.tar.gz", "archive.tar"},
      {"/a/b/", ""},
      {"", ""},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(windowTitleFromPath(path), title) << path;
}

// On Windows a slash, a backslash and a bare drive prefix such as C: each end the directory part;
// elsewhere only the slash does.
TEST(WindowTitle, CutsWindowsDirectoriesOnWindowsOnly) {
#if defined(_WIN32)
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Games\\pigment-separation.exe", "pigment-separation"},
      {"C:pigment-separation.exe", "pigment-separation"},
      {"Z:/work/build/windows/pigment-separation.exe", "pigment-separation"},
      {"\\\\server\\share\\my.game.exe", "my.game"},
  };
#else
  // A backslash is part of a Unix file's name.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/C:\\Games\\pigment-separation.exe", "C:\\Games\\pigment-separation"},
  };
#endif
  for (const auto& [path, title] : cases) EXPECT_EQ(windowTitleFromPath(path), title) << path;
}

TEST(SixBitToEight, RoundsDown) {
  // The result is six * 255 / 63 without its fraction: 19 gives 76.9, so 76. Repeating the top
  // bits in the low ones would give 77 for 19 and 227 for 56, and a plain shift by two would give
  // 252 for 63, so these cases tell the methods apart.
  const std::pair<int, int> cases[] = {{0, 0},   {1, 4},    {4, 16},   {16, 64},  {19, 76},
                                       {21, 85}, {42, 170}, {56, 226}, {58, 234}, {63, 255}};
  for (auto [six, eight] : cases) EXPECT_EQ(sixBitToEight(six), eight) << six;
}

TEST(DefaultPalette, Landmarks) {
  const Palette& p = defaultPalette();
  EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(p[1], (Rgb{0, 0, 170}));
  EXPECT_EQ(p[6], (Rgb{170, 85, 0}));
  EXPECT_EQ(p[7], (Rgb{170, 170, 170}));
  EXPECT_EQ(p[8], (Rgb{85, 85, 85}));
  EXPECT_EQ(p[14], (Rgb{255, 255, 85}));
  EXPECT_EQ(p[15], (Rgb{255, 255, 255}));
  EXPECT_EQ(p[16], (Rgb{0, 0, 0}));
  // Component 5 of 63 is 20.2 in eight bits, rounded down to 20. Entries 16 to 31 are the grey
  // ramp.
  EXPECT_EQ(p[17], (Rgb{20, 20, 20}));
  EXPECT_EQ(p[31], (Rgb{255, 255, 255}));
  // The first hue block: blue, magenta, red, yellow, green, cyan at every fourth entry.
  EXPECT_EQ(p[32], (Rgb{0, 0, 255}));
  EXPECT_EQ(p[33], (Rgb{64, 0, 255}));
  EXPECT_EQ(p[36], (Rgb{255, 0, 255}));
  EXPECT_EQ(p[40], (Rgb{255, 0, 0}));
  EXPECT_EQ(p[44], (Rgb{255, 255, 0}));
  EXPECT_EQ(p[48], (Rgb{0, 255, 0}));
  EXPECT_EQ(p[52], (Rgb{0, 255, 255}));
  EXPECT_EQ(p[55], (Rgb{0, 64, 255}));
  // Moderate and low saturation of high value, then medium and low value.
  EXPECT_EQ(p[56], (Rgb{125, 125, 255}));
  // The hue blocks are 24 entries long from 32 on, so the third starts at 32 + 2 * 24 = 80, the
  // fourth at 104 and the seventh at 176. The ninth and last ends at 247.
  EXPECT_EQ(p[80], (Rgb{182, 182, 255}));
  EXPECT_EQ(p[104], (Rgb{0, 0, 113}));
  EXPECT_EQ(p[176], (Rgb{0, 0, 64}));
  EXPECT_EQ(p[247], (Rgb{44, 48, 64}));
  for (int i = 248; i < 256; ++i) EXPECT_EQ(p[i], (Rgb{0, 0, 0})) << i;
}

TEST_F(ScreenTest, ModeThirteenStartsBlackWithTheDefaultState) {
  const ScreenState& s = screen();
  for (auto pixel : s.frame) ASSERT_EQ(pixel, 0);
  EXPECT_EQ(s.palette, defaultPalette());
  for (bool changed : s.changedRows) EXPECT_TRUE(changed);
  EXPECT_EQ(s.text.cursorRow, 1);
  EXPECT_EQ(s.text.cursorColumn, 1);
  EXPECT_EQ(s.text.foregroundColor, 15);
  EXPECT_EQ(s.text.backgroundColor, 0);
  EXPECT_FALSE(s.text.scrollPending);
  EXPECT_EQ(s.text.windowTop, 1);
  EXPECT_EQ(s.text.windowBottom, 25);
  // This is the float nearest 5/6, compared exactly.
  EXPECT_EQ(s.defaultAspect, 0.8333333134651184f);
}

TEST_F(ScreenTest, PaletteValueUnpacksMasksAndConverts) {
  struct Case {
    int index, value;
    Rgb expected;
    int entry;
  };
  // Red is in the lowest byte, green in the next and blue in the third, six bits each. 0x011304
  // therefore has red 4, green 19 and blue 1, which become 16, 76 and 4.
  const Case cases[] = {
      {15, 0x383838, {226, 226, 226}, 15},
      {1, 0x011304, {16, 76, 4}, 1},
      {14, 0x0E3A38, {226, 234, 56}, 14},
      {3, -1, {255, 255, 255}, 3},           // bits outside the 6-bit fields are ignored
      {271, 0x00003F, {255, 0, 0}, 15},      // index by its low 8 bits
      {-1, 0x3F0000, {0, 0, 255}, 255},
  };
  for (const auto& c : cases) {
    setPaletteEntry(c.index, c.value);
    EXPECT_EQ(screen().palette[c.entry], c.expected) << c.index << " " << c.value;
  }
}

TEST_F(ScreenTest, SeparateComponentsWhenGiven) {
  // The separate arguments come in the order red, green, blue.
  setPaletteEntry(9, 63, 0, 21);
  EXPECT_EQ(screen().palette[9], (Rgb{255, 0, 85}));
}

// One display cycle; the rows it put (none when it put nothing).
RowFlags cycle() {
  // lastShownRows keeps the rows of the last put, so without comparing the count of presents a
  // cycle that put nothing would seem to repeat the one before.
  int presents = headless.presents;
  runDisplayCycle();
  return headless.presents == presents ? RowFlags{} : headless.lastShownRows;
}

RowFlags rows(std::initializer_list<int> ys) {
  RowFlags flags{};
  for (int y : ys) flags[static_cast<std::size_t>(y)] = true;
  return flags;
}

RowFlags allRows() {
  RowFlags flags;
  flags.fill(true);
  return flags;
}

// The first row where the window's colours differ from the screen's, or -1.
int firstRowShownWrong(const ScreenState& s) {
  for (int i = 0; i < screenWidth * screenHeight; ++i) {
    // The frame holds palette indices and the window colours, so each pixel goes through the
    // palette first. Index 16005 would be reported as row 50, since 16005 / 320 is 50.
    if (headless.window[i] != s.palette[s.frame[i]]) return i / screenWidth;
  }
  return -1;
}

TEST_F(ScreenTest, FirstCycleShowsTheWholePictureAndSoDoesANewScreen) {
  EXPECT_EQ(cycle(), allRows());
  EXPECT_EQ(firstRowShownWrong(screen()), -1);
  // A new window shows nothing yet, though its picture equals the last one's.
  setScreenMode(13);
  EXPECT_EQ(cycle(), allRows());
}

TEST_F(ScreenTest, RowsArePutOnlyWhenWhatTheWindowShowsWouldChange) {
  auto setPixel = [&](int x, int y, int color) {
    // The pixel and its row flag change under one hold of the lock, so that no cycle can come
    // between them.
    DisplayGuard guard(displayLock);
    screen().frame[static_cast<std::size_t>(y * screenWidth + x)] = static_cast<std::uint8_t>(color);
    markRowsChanged(y, y);
  };
  // Uses up the first full picture; otherwise the "nothing" step would put every row.
  cycle();
  // Entry 4 is (42, 0, 0) in 6-bit components, entry 9 (21, 21, 63).
  const struct {
    const char* what;
    std::function<void()> change;
    RowFlags put;
  } steps[] = {
      {"nothing", [] {}, {}},
      {"every row flagged, no byte changed",
       [] {
         DisplayGuard guard(displayLock);
         markRowsChanged(0, screenHeight - 1);
       },
       {}},
      {"one pixel", [&] { setPixel(5, 50, 9); }, rows({50})},
      {"two rows written, one as it was", [&] { setPixel(6, 60, 4), setPixel(5, 50, 9); }, rows({60})},
      {"an entry no pixel shows", [] { setPaletteEntry(12, 0x3F0000); }, {}},
      {"an entry one row shows", [] { setPaletteEntry(9, 0x00003F); }, rows({50})},
      {"an entry given the colour it has", [] { setPaletteEntry(4, 0x00002A); }, {}},
      {"an entry changed and back before the cycle", [] { setPaletteEntry(4, 0x3F3F3F), setPaletteEntry(4, 0x00002A); }, {}},
      {"a row written and an entry another row shows", [&] { setPixel(7, 70, 4), setPaletteEntry(9, 0x003F00); },
       rows({50, 70})},
      {"the background's entry", [] { setPaletteEntry(0, 0x010101); }, allRows()},
  };
  // The steps build on each other. The pixel of colour 9 set in row 50 stays there, which is why
  // later changes to entry 9 put row 50 and no other, while entry 0 fills the background and so
  // reaches every row.
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(cycle(), step.put) << step.what;
    // The flags must be cleared even when the comparison found nothing to put, or the next step
    // would start with stale ones.
    for (bool changed : screen().changedRows) ASSERT_FALSE(changed) << step.what;
    EXPECT_EQ(firstRowShownWrong(screen()), -1) << step.what;
  }
}

TEST_F(ScreenTest, PaletteChangeMarksEveryRow) {
  runDisplayCycle();
  for (bool changed : screen().changedRows) ASSERT_FALSE(changed);
  // No pixel has colour 4 here, yet all rows are flagged: the palette call doesn't search the
  // frame, and the cycle sorts out which rows really differ.
  setPaletteEntry(4, 0x102030);
  for (bool changed : screen().changedRows) EXPECT_TRUE(changed);
}

TEST_F(ScreenTest, MarkRowsChangedClipsToTheScreen) {
  runDisplayCycle();
  {
    DisplayGuard guard(displayLock);
    // The two ranges run past the top and bottom edges, so only rows 0 to 2 and 198 to 199 may be
    // flagged.
    markRowsChanged(-5, 2);
    markRowsChanged(198, 400);
  }
  for (int y = 0; y < 200; ++y) EXPECT_EQ(screen().changedRows[y], y <= 2 || y >= 198) << y;
}

TEST(Palette, WithoutAScreenNothingHappens) {
  ASSERT_EQ(graphicsScreen, nullptr);
  setPaletteEntry(15, 0x383838);
  EXPECT_EQ(graphicsScreen, nullptr);
}

TEST(ScreenMode, NoWindowMeansNoGraphicsScreen) {
  headless.windowAvailable = false;
  headless.terminalPresent = true;
  setScreenMode(13);
  EXPECT_EQ(graphicsScreen, nullptr);
  headless.windowAvailable = true;
  // Whether a window can be had is asked afresh on each call, so the earlier failure doesn't
  // stick.
  setScreenMode(13);
  EXPECT_NE(graphicsScreen, nullptr);
  setScreenMode(13);  // reopening starts afresh
  EXPECT_NE(graphicsScreen, nullptr);
  setScreenMode(0);
  EXPECT_EQ(graphicsScreen, nullptr);
  resetHeadless();
}

// Whether the display thread is woken for the next change: after a cycle
// that found nothing new, or once the game has taken a key; never for the
// game drawing without pause, nor for calls that change nothing shown.
TEST_F(ScreenTest, TheFirstChangeAfterAQuietCycleOrATakenKeyWakesTheDisplay) {
  struct Case {
    const char* what;
    bool quietCycle;
    std::function<void()> before;
    std::function<void()> change;
    bool wakes;
  };
  auto print = [] { printString("A", false); };
  const Case cases[] = {
      {"a print after a quiet cycle", true, [] {}, print, true},
      {"a clear", true, [] {}, [] { clearScreen(); }, true},
      {"a number", true, [] {}, [] { printNumber(5, false); }, true},
      {"a palette entry", true, [] {}, [] { setPaletteEntry(3, 0x101010); }, true},
      {"an arc", true, [] {}, [] { drawEllipseArc(160, 100, 20, 4, 0, 0, fullCircleEnd); }, true},
      {"a fill", true, [] {}, [] { floodFill(10, 10, 5); }, true},
      {"cursor and colour only", true, [] {}, [] { locateCursor(3, 3), setTextColor(4, 1); }, false},
      {"a print while the game draws without pause", false, [] {}, print, false},
      {"a print after a key was taken", false, [] { pushKey('p'), readKey(); }, print, true},
      {"a print after a poll that found no key", false, [] { readKey(); }, print, false},
  };
  for (const Case& c : cases) {
    // Gives the first cycle something new to show; a second cycle straight after it then finds
    // nothing and counts as quiet.
    printString("X", false);
    runDisplayCycle();
    if (c.quietCycle) runDisplayCycle();
    // The game drew between the last cycle and this one, unless it was quiet.
    if (!c.quietCycle) print();
    // Takes away any wake left from the setup, so the check below sees only what before and change
    // cause.
    takeWakeForChange();
    c.before();
    c.change();
    EXPECT_EQ(takeWakeForChange(), c.wakes) << c.what;
    if (c.wakes) {
      // The wake was used up by the first change, so a further print must not ask for another
      // until a quiet cycle or a taken key arms it again.
      print();
      EXPECT_FALSE(takeWakeForChange()) << c.what << ": woken once, not again by the changes after it";
    }
    // A case that expects no wake may leave the next change armed, which would spill into the
    // following case.
    wakeOnNextChange.store(false);
  }
}

// The loop of the display and terminal threads on the virtual clock, whose
// waits end at once: a wake for a change runs a cycle at that moment, and
// the 10 ms deadlines stay where they were.
TEST(DisplayLoop, AWakeForAChangeRunsACycleBetweenTheDeadlines) {
  resetHeadless();
  headless.tick = 0.0001;
  // Static so that the lambdas can use them without captures. They would keep their values if the
  // test ran again in the same process, hence the resetting by hand.
  static std::vector<double> cycles;
  static int collects;
  static std::atomic<bool> stop;
  cycles.clear();
  collects = 0;
  stop = false;
  auto cycle = [] {
    cycles.push_back(headless.clock);
    if (cycles.size() == 4) stop = true;
  };
  auto collect = [] {
    // 2.5 ms into the first period, the game changes the picture after a key.
    if (++collects == 12 && cycles.size() == 1) {
      // Arming comes first, as a taken key would do it; the change then finds the wake armed and
      // uses it.
      armWakeForChange();
      wakeForChange();
    }
  };
  runEvery10Ms(stop, cycle, collect);
  // An assertion that stops the test, because the lines below index up to cycles[3].
  ASSERT_EQ(cycles.size(), 4u);
  EXPECT_LT(cycles[1] - cycles[0], 0.004) << "the change went out when it came";
  // The cycles are expected at about 0, 2.5, 10 and 20 ms. Had the early cycle moved the deadline,
  // the third would come near 12.5 ms, well outside the half millisecond allowed.
  EXPECT_NEAR(cycles[2] - cycles[0], 0.010, 0.0005) << "the next cycle kept its deadline";
  EXPECT_NEAR(cycles[3] - cycles[2], 0.010, 0.0005);
  EXPECT_GT(collects, 50) << "input was collected between the cycles";
  resetHeadless();
}

TEST(DisplayLock, NestsOnOneThread) {
  DisplayGuard outer(displayLock);
  // A lock that can't be taken twice by its own thread would hang or fail here, so reaching
  // SUCCEED() is the whole check.
  DisplayGuard inner(displayLock);
  SUCCEED();
}

TEST(EndProgram, ExitsWithTheStatus) {
  // The block runs in a child process, so neither the open screen nor the exit touches the test
  // program. The empty pattern accepts whatever is written to standard error.
  EXPECT_EXIT(
      {
        setScreenMode(13);
        endProgram(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
