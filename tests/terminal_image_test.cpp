// The terminal as the graphics screen: the sixel and kitty encoders read
// back by a small terminal of our own, where the picture goes, and the whole
// game on the headless platform against the golden pictures.
#include "screen/terminal/terminal_image.h"

#include <gtest/gtest.h>

#include <random>

#include "game/game.h"
#include "screen/display.h"
#include "screen/input.h"
#include "screen/layer.h"
#include "screen/platform/headless/headless.h"
#include "screen/screen_state.h"
#include "screen/terminal/kitty_image.h"
#include "screen/terminal/sixel.h"
#include "screen/text.h"
#include "tests/golden.h"
#include "tests/image_terminal.h"
#include "tests/terminal_emulator.h"
#include "tools/replay.h"

namespace {

struct Terminal {
  const char* name;
  TerminalSize size;
};

// xterm with its 6 x 13 font and a border of 2 counted in, and a kitty-like
// one of 10 x 20 cells: factors 2 and 3, the picture off the cells' corners.
const Terminal xtermLike{"6x13", {120, 50, 724, 654}};
const Terminal kittyLike{"10x20", {101, 33, 1010, 660}};

// The expected picture in terminal colours, pixel by pixel. convert stands for what the encoding
// does to a colour: throughSixel for sixel, whose components go out as percentages, and nullptr
// for kitty, where the palette's colours must come back unchanged.
std::vector<Rgb> colorsOf(const FrameBuffer& frame, const Palette& palette, Rgb (*convert)(Rgb)) {
  std::vector<Rgb> out(frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i) out[i] = convert ? convert(palette[frame[i]]) : palette[frame[i]];
  return out;
}

// A frame of random pixels in the given number of colours, and a palette of random colours.
void randomPicture(std::mt19937& random, int colors, FrameBuffer& frame, Palette& palette) {
  for (Rgb& color : palette) color = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                      static_cast<std::uint8_t>(random())};
  // Runs of one colour, as text and drawing make them.
  std::uniform_int_distribution<int> color(0, colors - 1), run(1, 24);
  // The outer loop has no step of its own, as the inner one moves i on. A run is at least 1 long,
  // so each pass makes progress, and the second test of i cuts the last run at the end of the
  // frame. Every pixel is set, so the frame may come in with anything in it.
  for (std::size_t i = 0; i < frame.size();) {
    auto value = static_cast<std::uint8_t>(color(random));
    for (int n = run(random); n > 0 && i < frame.size(); --n) frame[i++] = value;
  }
}

TEST(PicturePlacement, LargestWholeFactorCentred) {
  struct Case {
    const char* name;
    TerminalSize size;
    int limitWidth, limitHeight;
    bool keepLastRow;
    ImagePlacement expected;
  };
  // The expected fields are factor, cell width, cell height, left and top. For xterm the cell is
  // 724 / 120 = 6 by 654 / 50 = 13, and the last row kept free leaves 720 x 637 pixels. Factor 2
  // makes a picture of 640 x 400, so left is (720 - 640) / 2 = 40 and top is 237 / 2 = 118,
  // rounded down. With the 80 x 16 terminal the free row moves the top from 60 to 50. The image
  // size limit of 1000 allows factor 3, 960 x 600, where the terminal alone has room for 6.
  const Case cases[] = {
      {"xterm 120 x 50", xtermLike.size, 0, 0, true, {2, 6, 13, 40, 118}},
      {"kitty 101 x 33", kittyLike.size, 0, 0, false, {3, 10, 20, 25, 30}},
      {"the last row kept free costs a factor", {80, 16, 800, 320}, 0, 0, true, {1, 10, 20, 240, 50}},
      {"the same without", {80, 16, 800, 320}, 0, 0, false, {1, 10, 20, 240, 60}},
      {"an image size limit", {200, 80, 2000, 1600}, 1000, 1000, false, {3, 10, 20, 520, 500}},
      {"too small", {40, 12, 320, 192}, 0, 0, false, {}},
      {"no pixel size", {80, 24, 0, 0}, 0, 0, false, {}},
      {"no size at all", {}, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placeImage(c.size, c.limitWidth, c.limitHeight, c.keepLastRow), c.expected) << c.name;
  }
}

TEST(SixelColors, NearestPercentWithinTwoOfEachComponent) {
  // One percent is 2.55 steps of a component, so the nearest percent is off by at most about 1.3,
  // and rounding back to a whole value keeps the difference within 2. The two ends must be met
  // exactly, or black and full brightness would shift.
  for (int c = 0; c < 256; ++c) {
    int shown = throughSixel({static_cast<std::uint8_t>(c), 0, 0}).red;
    EXPECT_LE(std::abs(shown - c), 2) << c;
  }
  EXPECT_EQ(sixelPercent(0), 0);
  EXPECT_EQ(sixelPercent(255), 100);
}

class Encoders : public ::testing::TestWithParam<Terminal> {
 protected:
  // The last row is kept free for both encoders here, so one placement serves the sixel and the
  // kitty test. For xtermLike it is the first case of PicturePlacement: factor 2 at 40, 118.
  ImagePlacement at() const { return placeImage(GetParam().size, 0, 0, true); }
  ImageTerminalEmulator emulator() const { return ImageTerminalEmulator(GetParam().size); }
};

// A whole picture, then bands of rows changed at random, each only its rows.
TEST_P(Encoders, SixelRowsReadBackAsThePicture) {
  std::mt19937 random(3);
  FrameBuffer frame;
  Palette palette;
  randomPicture(random, 256, frame, palette);
  ImageTerminalEmulator terminal = emulator();
  std::string out;
  appendSixelRows(out, frame, palette, 0, screenHeight - 1, at());
  terminal.feed(out);
  std::vector<Rgb> shown;
  ASSERT_TRUE(terminal.picture(at(), shown)) << terminal.fault;
  ASSERT_EQ(terminal.fault, "");
  ASSERT_TRUE(shown == colorsOf(frame, palette, throughSixel));
  for (int round = 0; round < 20; ++round) {
    int first = std::uniform_int_distribution<int>(0, screenHeight - 1)(random);
    // The band is at most 31 rows, cut off at the bottom of the screen, and first may equal last,
    // so single rows and bands that start or end at any row are covered.
    int last = std::uniform_int_distribution<int>(first, std::min(screenHeight - 1, first + 30))(random);
    FrameBuffer next = frame;
    randomPicture(random, 16, next, palette);
    for (int y = first; y <= last; ++y)
      std::copy_n(next.begin() + y * screenWidth, screenWidth, frame.begin() + y * screenWidth);
    out.clear();
    // The emulator keeps its state from round to round, so this band is drawn over the picture
    // that is already there. Feeding a fresh emulator would not show whether an update fits into
    // what was sent before.
    appendSixelRows(out, frame, palette, first, last, at());
    terminal.feed(out);
    ASSERT_TRUE(terminal.picture(at(), shown)) << terminal.fault;
    // The palette changed too: the rows sent show the new colours, the rest the old.
    std::vector<Rgb> expected = colorsOf(frame, palette, throughSixel);
    for (int y = first; y <= last; ++y)
      for (int x = 0; x < screenWidth; ++x)
        ASSERT_EQ(shown[y * screenWidth + x], expected[y * screenWidth + x]) << round << ": " << x << ", " << y;
    ASSERT_EQ(terminal.fault, "");
    // Only the picture's pixels are painted.
    for (std::size_t i = 0; i < terminal.painted.size(); ++i) {
      // The index is turned into a column and a row of the terminal's pixel grid and then made
      // relative to the picture's corner. With rows of 720 pixels and the corner at 40, 118, index
      // 118 * 720 + 40 = 85000 gives x = 0, y = 0. Pixels left of or above the picture come out
      // negative, which counts as outside.
      int x = static_cast<int>(i) % (terminal.columns * terminal.cellWidth) - at().left;
      int y = static_cast<int>(i) / (terminal.columns * terminal.cellWidth) - at().top;
      bool inside = x >= 0 && y >= 0 && x < screenWidth * at().factor && y < screenHeight * at().factor;
      ASSERT_TRUE(inside || !terminal.painted[i]) << "pixel " << i << " outside the picture";
    }
  }
}

TEST_P(Encoders, KittyPictureAndRowUpdatesReadBackExactly) {
  std::mt19937 random(5);
  FrameBuffer frame;
  Palette palette;
  randomPicture(random, 256, frame, palette);
  ImageTerminalEmulator terminal = emulator();
  std::string out;
  appendKittyPicture(out, frame, palette, at());
  terminal.feed(out);
  std::vector<Rgb> shown;
  ASSERT_TRUE(terminal.picture(at(), shown)) << terminal.fault;
  ASSERT_EQ(terminal.fault, "");
  ASSERT_TRUE(shown == colorsOf(frame, palette, nullptr));
  // Declared outside the loop, so the same variable is handed to every update and whatever
  // appendKittyRows stores there lasts into the next round.
  double packedShare = 0;
  for (int round = 0; round < 20; ++round) {
    int first = std::uniform_int_distribution<int>(0, screenHeight - 1)(random);
    // Unlike the sixel bands, these may reach from any row to the bottom, up to the whole screen,
    // so the check for a single chunk below also meets the largest updates.
    int last = std::uniform_int_distribution<int>(first, screenHeight - 1)(random);
    FrameBuffer next;
    randomPicture(random, 16, next, palette);
    for (int y = first; y <= last; ++y)
      std::copy_n(next.begin() + y * screenWidth, screenWidth, frame.begin() + y * screenWidth);
    std::vector<Rgb> expected = colorsOf(frame, palette, nullptr);
    out.clear();
    appendKittyRows(out, frame, palette, first, last, at(), packedShare);
    // kitty 0.26 shows a frame edit in several chunks stretched until its last.
    ASSERT_EQ(out.find("m=1"), std::string::npos) << round << ": a frame edit in more than one chunk";
    terminal.feed(out);
    ASSERT_TRUE(terminal.picture(at(), shown)) << terminal.fault;
    ASSERT_EQ(terminal.fault, "");
    for (int y = first; y <= last; ++y)
      for (int x = 0; x < screenWidth; ++x)
        ASSERT_EQ(shown[y * screenWidth + x], expected[y * screenWidth + x]) << round << ": " << x << ", " << y;
  }
  out.clear();
  appendKittyDeletion(out);
  terminal.feed(out);
  EXPECT_TRUE(terminal.kittyImages.empty());
}

INSTANTIATE_TEST_SUITE_P(Terminals, Encoders, ::testing::Values(xtermLike, kittyLike),
                         [](const ::testing::TestParamInfo<Terminal>& terminal) {
                           // This compares pointers, not characters. It works because copying a
                           // Terminal copies the name pointer, so the parameter made from
                           // xtermLike still points to the same literal.
                           return std::string(terminal.param.name == xtermLike.name ? "Xterm" : "Kitty");
                         });

// A terminal too small for the picture even at 1:1 shows the size it needs
// in characters, as the text grid does; made large enough, the picture.
TEST(ImageTerminalSize, TooSmallShowsTheSizeNeededUntilEnlarged) {
  struct Case {
    const char* name;
    TerminalImages images;
    // 8 x 16 cells: 40 x 13 show the picture, 40 x 14 with sixel's last row kept free.
    const char* needed;
  };
  // The picture at 1:1 is 320 x 200 pixels, which takes 320 / 8 = 40 columns and 200 / 16 = 12.5,
  // so 13 rows. The 12 rows set below have 192 pixels, 8 too few.
  const Case cases[] = {
      {"kitty", TerminalImages::kitty, "The game needs a terminal of 40 x 13"},
      {"sixel", TerminalImages::sixel, "The game needs a terminal of 40 x 14"},
  };
  for (const Case& c : cases) {
    resetHeadless();
    headless.windowAvailable = false;
    headless.terminalPresent = true;
    headless.terminalImages = c.images;
    headless.terminalSize = {40, 12, 320, 192};
    setScreenMode(13);
    ASSERT_NE(graphicsScreen, nullptr) << c.name;
    setPaletteEntry(4, 0x3F2010);
    setTextColor(4);
    printCentered(13, "ULTIMATE PAPER PIGMENT SEPARATION");
    runDisplayCycle();
    // A plain text emulator reads this output, because only characters are expected here. The line
    // printed by the game has to stay out of it, as every row but the two of the notice must be
    // empty.
    EmulatedTerminal small(40, 12);
    small.feed(headless.terminalOutput);
    for (int row = 1; row <= 12; ++row) {
      std::string line = small.line(row);
      // The notice is broken in two to fit 40 columns, and each part is centred by itself: 36
      // characters leave 2 blanks before them, 32 characters leave 4.
      if (row == 6) EXPECT_EQ(line, std::string("  ") + c.needed) << c.name;
      else if (row == 7) EXPECT_EQ(line, "    characters; this one is 40 x 12.") << c.name;
      else EXPECT_EQ(line, "") << c.name << " row " << row;
    }
    // ESC P opens a sixel image and a=T is kitty's command to transmit and show one, so neither
    // may appear while only the notice is shown.
    EXPECT_EQ(headless.terminalOutput.find("\x1bP"), std::string::npos) << c.name << ": no sixel image";
    EXPECT_EQ(headless.terminalOutput.find("a=T"), std::string::npos) << c.name << ": no kitty image";
    headless.terminalOutput.clear();
    printCentered(14, "PRESS ANY KEY TO START");
    runDisplayCycle();
    EXPECT_EQ(headless.terminalOutput, "") << c.name << ": nothing while it does not fit";

    headless.terminalSize = {80, 30, 800, 600};
    runDisplayCycle();
    const bool sixel = c.images == TerminalImages::sixel;
    // The new emulator gets only the bytes sent since the output was last cleared. Its picture is
    // complete only if the whole frame goes out after the resize, with the text that was printed
    // while nothing could be shown.
    ImageTerminalEmulator large(headless.terminalSize);
    large.feed(headless.terminalOutput);
    std::vector<Rgb> shown;
    ASSERT_TRUE(large.picture(placeImage(headless.terminalSize, 0, 0, sixel), shown)) << c.name << ": " << large.fault;
    EXPECT_TRUE(shown == colorsOf(graphicsScreen->frame, graphicsScreen->palette, sixel ? throughSixel : nullptr))
        << c.name;
    setScreenMode(0);
  }
  resetHeadless();
}

// The game on the headless platform with no window and a terminal that shows
// images: the screens the replay tool pictures, read back from the bytes.
class GameInImageTerminal : public ::testing::TestWithParam<TerminalImages> {
 protected:
  void SetUp() override {
    // The platform is described before setUpDisplay, which picks the graphics screen from it: no
    // window, and a terminal that is said to show images.
    resetHeadless();
    headless.windowAvailable = false;
    headless.terminalPresent = true;
    headless.terminalImages = GetParam();
    headless.terminalSize = GetParam() == TerminalImages::sixel ? xtermLike.size : kittyLike.size;
    static char name[] = "terminalImageTest";
    char* argv[] = {name};
    startUpLayer(1, argv);
    // highScore is global to the game, so a value left by an earlier game in this process would
    // make the two runs start differently.
    highScore = 0;
    setUpDisplay();
  }
  void TearDown() override {
    // The test's callback refers to local variables of the test body, which are gone by now. A
    // replay with no events and no callback is started before the screen is closed.
    startReplay({}, {});
    setScreenMode(0);
    resetHeadless();
  }
};

TEST_P(GameInImageTerminal, TheScreensArriveAsTheGoldenPictures) {
  ASSERT_NE(graphicsScreen, nullptr) << "the terminal is the graphics screen";
  const bool sixel = GetParam() == TerminalImages::sixel;
  const TerminalSize size = headless.terminalSize;
  ImageTerminalEmulator terminal(size);
  const ImagePlacement at = placeImage(size, 0, 0, sixel);
  // The golden pictures' moments of the whole game (see gameScreensTest).
  struct Shot {
    double time;
    const char* name;
    bool checked = false;
  };
  // Each time lies between the keys of the script below, so that the screen stands still or is at
  // a known point: the menu at 0.6 follows the key at 0.5, the refusal at 1.1 the key at 1, the
  // briefing at 2.1 the key at 2, and the finish at 2000 comes before the last key at 2001.
  Shot shots[] = {{0.00035, "title"}, {0.6, "menu"}, {1.1, "refusal"}, {2.1, "briefing"}, {60.5, "run"},
                  {2000, "finish"}};
  double nextCycle = 0;
  double bytes = 0;
  // Failures inside the callback are only collected. A failed ASSERT there would leave the
  // callback, not the test, and the game would play on, so they are reported once the game has
  // returned.
  std::vector<std::string> failures;
  auto cycle = [&] {
    // The cycle's clock readings must not move the game's virtual time.
    double clock = headless.clock, tick = headless.tick;
    headless.tick = 0;
    runDisplayCycle();
    headless.clock = clock;
    headless.tick = tick;
    terminal.feed(headless.terminalOutput);
    bytes += static_cast<double>(headless.terminalOutput.size());
    headless.terminalOutput.clear();
  };
  std::vector<ReplayEvent> events;
  ASSERT_EQ(parseReplayScript("at 0.5 key x\nat 1 key 3\nat 1.5 key y\nat 2 key 6\nat 3 key space\n"
                              "at 2001 key q\n", events), "");
  ReplayOptions options;
  // Far beyond the last key, so the script ends the game and not the limit.
  options.limit = 1e300;
  resetKeyBuffer();
  // The random state is fixed because the run has to draw the same screen as its golden picture
  // every time.
  setRandomState(327680);
  startReplay(options, events, [&](double t) {
    for (Shot& shot : shots) {
      if (shot.checked || t < shot.time) continue;
      shot.checked = true;
      // An extra cycle brings the terminal up to date at this very moment. Without it the picture
      // read back could be up to 10 ms of virtual time old.
      cycle();
      std::vector<Rgb> shown;
      if (!terminal.picture(at, shown)) {
        failures.push_back(std::string(shot.name) + ": " + terminal.fault);
        continue;
      }
      auto result = showsGolden(shot.name, shown, sixel ? throughSixel : nullptr);
      if (!result) failures.push_back(std::string(shot.name) + ": " + result.message());
    }
    if (t >= nextCycle) {
      cycle();
      // Counted from t and not from the last due time, so a long jump of the virtual clock costs
      // one cycle instead of a burst: at t = 5 with a cycle due since 3, one runs and the next is
      // due at 5.01.
      nextCycle = t + 0.010;
    }
  });
  // The three parts of the game run in their usual order, and the replay calls the function above
  // from within them. All comparisons are therefore done when runChromatogram returns.
  showTitleScreen();
  runAnalyteMenu();
  runChromatogram();
  for (const Shot& shot : shots) EXPECT_TRUE(shot.checked) << shot.name;
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  EXPECT_EQ(terminal.fault, "");
  // The script's last key comes at 2001 seconds, so this is the mean rate over the whole game.
  // Single cycles may send more.
  EXPECT_LE(bytes / 2001.0, terminalBytesPerSecond) << "on average";
}

INSTANTIATE_TEST_SUITE_P(Images, GameInImageTerminal, ::testing::Values(TerminalImages::sixel, TerminalImages::kitty),
                         [](const ::testing::TestParamInfo<TerminalImages>& images) {
                           return std::string(images.param == TerminalImages::sixel ? "Sixel" : "Kitty");
                         });

}  // namespace
