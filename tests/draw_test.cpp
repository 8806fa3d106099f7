#include "screen/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "screen/display.h"
#include "tests/golden.h"
#include "screen/screen_state.h"

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setScreenMode(13);
    ASSERT_NE(graphicsScreen, nullptr);
    graphicsScreen->changedRows.fill(false);
  }
  void TearDown() override { setScreenMode(0); }

  static std::uint8_t& at(int x, int y) { return graphicsScreen->frame[y * screenWidth + x]; }

  // Every pixel that is not black.
  static PixelSet drawn() {
    PixelSet set;
    for (int y = 0; y < screenHeight; ++y) {
      for (int x = 0; x < screenWidth; ++x) {
        if (at(x, y) != 0) set.insert({x, y});
      }
    }
    return set;
  }

  static int count(std::uint8_t color) {
    int n = 0;
    for (auto pixel : graphicsScreen->frame) n += pixel == color;
    return n;
  }

  // The x of every pixel of colour 15 on row y, left to right.
  static std::vector<int> row(int y) {
    std::vector<int> xs;
    for (int x = 0; x < screenWidth; ++x) {
      if (at(x, y) == 15) xs.push_back(x);
    }
    return xs;
  }

  static std::vector<int> run(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x <= to; ++x) xs.push_back(x);
    return xs;
  }

  static void drawPaper() {
    drawEllipseArc(160.0f, 100.0f, 120.0f, 15, 0.0f, 0.0f, fullCircleEnd);
    floodFill(160.0f, 100.0f, 15);
  }

  // An outline of a square in colour 15 with its corners at (100, 50) and (110, 60).
  static void drawSquare() {
    for (int i = 0; i <= 10; ++i) {
      at(100 + i, 50) = at(100 + i, 60) = 15;
      at(100, 50 + i) = at(110, 50 + i) = 15;
    }
  }
};

TEST(FullCircleEnd, IsOneStepAboveTheFloatNearestTwoPi) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(fullCircleEnd), 0x40C90FDCu);
  EXPECT_EQ(std::nextafter(static_cast<float>(6.283185307179586), 7.0f), fullCircleEnd);
}

struct ArcCase {
  float radius, start, end;
  PixelSet pixels;
};

TEST_F(DrawTest, ArcsSetExactlyTheirPixels) {
  const ArcCase cases[] = {
      {1, 0, 6.28f, {{161, 100}, {161, 99}, {160, 99}, {159, 99}, {159, 100}, {160, 101}}},
      {2,
       0,
       6.28f,
       {{162, 100}, {162, 99}, {161, 99}, {160, 98}, {159, 98}, {159, 99}, {158, 99}, {158, 100},
        {158, 101}, {159, 101}, {159, 102}, {160, 102}, {161, 102}, {161, 101}, {162, 101}}},
      {5, 1.0f, 1.0f, {{163, 96}}},
      // Start above end: counter-clockwise through east.
      {10, 6.0f, 0.5f, {{170, 102}, {170, 101}, {170, 100}, {170, 99}, {170, 98}, {169, 97}, {169, 96}}},
  };
  for (const auto& c : cases) {
    graphicsScreen->frame.fill(0);
    drawEllipseArc(160.0f, 100.0f, c.radius, 15, 0.0f, c.start, c.end);
    EXPECT_EQ(drawn(), c.pixels) << "radius " << c.radius << " from " << c.start << " to " << c.end;
  }
}

TEST_F(DrawTest, QuarterArcRunsFromEastToNorth) {
  drawEllipseArc(160.0f, 100.0f, 10.0f, 15, 0.0f, 0.0f, 1.5707963f);
  const PixelSet pixels = drawn();
  EXPECT_TRUE(pixels.count({170, 100}));
  EXPECT_TRUE(pixels.count({160, 92}));
  for (auto [x, y] : pixels) {
    EXPECT_GE(x, 160);
    EXPECT_LE(y, 100);
  }
  // One 8-connected chain: every pixel but the ends has a neighbour on each side.
  for (auto [x, y] : pixels) {
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && pixels.count({x + dx, y + dy});
    }
    EXPECT_GE(neighbours, 1) << x << ", " << y;
  }
}

// Arcs whose angles span a whole turn to within float rounding. The angles
// are ordered in single precision against the double 2 pi: 0 to 6.2831853
// (the float nearest 2 pi, 6.2831855) spans more than 2 pi, so the start goes
// a turn up, to 6.2831855, and equals the end; 1 to 0.99999994 has its end a
// turn up, rounded to 7.2831855, again more than 2 pi past 1, so the start
// goes up to the same float. Start equal to end is one pixel, at that angle.
// 0 to 6.283185 (the float below) spans less and is the whole outline.
TEST_F(DrawTest, ArcsAWholeTurnLongToWithinRoundingAreWhatTheirOrderingGives) {
  const struct {
    float start, end;
    std::size_t pixels;
    Pixel on;
  } cases[] = {
      {0, 6.2831853f, 1, {260, 100}},
      {1, 0.99999994f, 1, {214, 30}},
      {0, 6.283185f, 596, {60, 100}},
  };
  for (const auto& c : cases) {
    graphicsScreen->frame.fill(0);
    drawEllipseArc(160.0f, 100.0f, 100.0f, 15, 0.0f, c.start, c.end);
    const PixelSet pixels = drawn();
    EXPECT_EQ(pixels.size(), c.pixels) << c.start << " to " << c.end;
    EXPECT_TRUE(pixels.count(c.on)) << c.start << " to " << c.end;
  }
}

// The closed ellipse is the integer midpoint walk, whose sums start from
// truncated squares of the radii. Narrower than a pixel (rx 0.5, ry 100) it
// never walks: its two centre-row points, where the arc form samples a
// column. At rx 1.33, ry 80 the x radius squared truncates to 1, so the walk
// climbs 92 rows before its one step inwards: rows 8 to 192, where the arc
// form stays within rows 20 to 180.
TEST_F(DrawTest, NarrowClosedEllipsesAreWhatTheMidpointWalkGives) {
  drawEllipseArc(160.0f, 100.0f, 100.0f, 15, 200.0f, 0.0f, fullCircleEnd);
  EXPECT_EQ(drawn(), (PixelSet{{159, 100}, {160, 100}}));
  graphicsScreen->frame.fill(0);
  drawEllipseArc(160.0f, 100.0f, 100.0f, 15, 200.0f, 0.0f, 6.28f);
  EXPECT_EQ(drawn().size(), 50u);

  auto rows = [] {
    const PixelSet pixels = drawn();
    int top = screenHeight, bottom = -1;
    for (auto [x, y] : pixels) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    return std::pair{top, bottom};
  };
  const float aspect = 80.0f / 1.33f;
  graphicsScreen->frame.fill(0);
  drawEllipseArc(160.0f, 100.0f, 80.0f, 15, aspect, 0.0f, fullCircleEnd);
  EXPECT_EQ(rows(), (std::pair{8, 192}));
  EXPECT_EQ(drawn().size(), 370u);
  graphicsScreen->frame.fill(0);
  drawEllipseArc(160.0f, 100.0f, 80.0f, 15, aspect, 0.0f, 6.28f);
  EXPECT_EQ(rows(), (std::pair{20, 180}));
}

TEST_F(DrawTest, ClosedEllipseOfRadiusOneIncludesTheCentre) {
  drawEllipseArc(160.0f, 100.0f, 1.0f, 15, 0.0f, 0.0f, fullCircleEnd);
  EXPECT_EQ(drawn(), (PixelSet{{159, 100}, {160, 100}, {161, 100}}));
}

TEST_F(DrawTest, NothingForRadiusNotAboveZero) {
  for (float radius : {0.0f, -0.0f, -5.0f, nan}) {
    drawEllipseArc(160.0f, 100.0f, radius, 15, 0.0f, 0.0f, 6.28f);
    drawEllipseArc(160.0f, 100.0f, radius, 15, 0.0f, 0.0f, fullCircleEnd);
  }
  EXPECT_TRUE(drawn().empty());
  for (bool changed : graphicsScreen->changedRows) EXPECT_FALSE(changed);
}

TEST_F(DrawTest, ColourIndexKeepsTheLowEightBits) {
  drawEllipseArc(160.0f, 100.0f, 10.0f, 271, 0.0f, 0.0f, fullCircleEnd);
  floodFill(160.0f, 100.0f, 256 + 200, 271);
  EXPECT_EQ(at(150, 100), 15);
  EXPECT_EQ(at(160, 100), 200);
  EXPECT_EQ(count(15) + count(200) + count(0), screenWidth * screenHeight);
}

TEST_F(DrawTest, DefaultAspectIsFiveSixths) {
  drawEllipseArc(160.0f, 100.0f, 60.0f, 15, 0.0f, 0.0f, fullCircleEnd);
  const PixelSet byDefault = drawn();
  graphicsScreen->frame.fill(0);
  drawEllipseArc(160.0f, 100.0f, 60.0f, 15, std::bit_cast<float>(0x3F555555u), 0.0f, fullCircleEnd);
  EXPECT_EQ(drawn(), byDefault);
  // ry = 50: the outline reaches rows 50 and 150, like the paper's rows 0 and 200.
  EXPECT_TRUE(row(49).empty());
  EXPECT_FALSE(row(50).empty());
}

TEST_F(DrawTest, PaperOutline) {
  drawEllipseArc(160.0f, 100.0f, 120.0f, 15, 0.0f, 0.0f, fullCircleEnd);
  EXPECT_EQ(count(15), 601);
  for (int y : {98, 99, 100, 101, 102}) EXPECT_EQ(row(y), (std::vector<int>{40, 280})) << y;
  for (int y : {50, 150}) EXPECT_EQ(row(y), (std::vector<int>{56, 264})) << y;
  EXPECT_EQ(row(0), run(149, 171));
  std::vector<int> edge = run(140, 148);
  for (int x : run(172, 180)) edge.push_back(x);
  for (int y : {1, 199}) EXPECT_EQ(row(y), edge) << y;
  for (int y = 0; y < screenHeight; ++y) EXPECT_TRUE(graphicsScreen->changedRows[y]) << y;
}

TEST_F(DrawTest, PaperIsOneSolidSymmetricEllipse) {
  drawPaper();
  EXPECT_EQ(count(15), 37878);
  EXPECT_EQ(count(0), screenWidth * screenHeight - 37878);
  for (int y = 0; y < screenHeight; ++y) {
    const std::vector<int> xs = row(y);
    ASSERT_FALSE(xs.empty()) << y;
    EXPECT_EQ(xs, run(xs.front(), xs.back())) << "row " << y << " is one run";
    EXPECT_EQ(xs.front() + xs.back(), 320) << "row " << y << " is symmetric about x = 160";
    if (y >= 1) {
      EXPECT_EQ(xs, row(200 - y)) << "rows " << y << " and " << 200 - y;
    }
  }
  for (int y : {98, 99, 100, 101, 102}) EXPECT_EQ(row(y), run(40, 280)) << y;
  for (int y : {50, 150}) EXPECT_EQ(row(y), run(56, 264)) << y;
  for (int y : {1, 199}) EXPECT_EQ(row(y), run(140, 180)) << y;
  EXPECT_EQ(row(0), run(149, 171));
  for (auto [x, y] : {Pixel{160, 100}, {40, 100}, {280, 100}, {160, 0}, {140, 199}}) {
    EXPECT_EQ(at(x, y), 15) << x << ", " << y;
  }
  for (auto [x, y] : {Pixel{39, 100}, {281, 100}, {148, 0}, {139, 199}}) {
    EXPECT_EQ(at(x, y), 0) << x << ", " << y;
  }
  EXPECT_TRUE(matchesGolden("paper", graphicsScreen->frame, graphicsScreen->palette));
}

TEST_F(DrawTest, WideArcsAreClippedAtTheTopAndBottom) {
  drawEllipseArc(160.0f, 100.0f, 153.0f, 3, 0.0f, 0.0f, 6.2831850f);
  int top = 0;
  int bottom = 0;
  for (int x = 0; x < screenWidth; ++x) {
    top += at(x, 0) == 3;
    bottom += at(x, 199) == 3;
  }
  EXPECT_GT(top, 0);
  EXPECT_GT(bottom, 0);
  EXPECT_EQ(at(7, 100), 3);  // west end, 153 to the left of the centre
  EXPECT_EQ(at(313, 100), 3);
}

TEST_F(DrawTest, FillThroughDiagonalGapsOnlyNotThroughSides) {
  struct LeakCase {
    const char* name;
    Pixel removed;
    bool leaks;
  };
  const LeakCase cases[] = {
      {"missing corner", {100, 50}, false},
      {"gap in the top side", {105, 50}, true},
      {"gap in the left side", {100, 55}, true},
  };
  for (const auto& c : cases) {
    graphicsScreen->frame.fill(0);
    drawSquare();
    at(c.removed.first, c.removed.second) = 0;
    floodFill(105.0f, 55.0f, 15);
    const int inside = 9 * 9;
    const int outline = 40 - 1;
    EXPECT_EQ(count(15), c.leaks ? screenWidth * screenHeight : inside + outline) << c.name;
  }
}

TEST_F(DrawTest, FillBoundedByAnotherColourCoversTheFillColour) {
  drawSquare();
  at(105, 55) = 15;  // the fill colour inside belongs to the region
  at(103, 53) = 9;
  floodFill(104.0f, 54.0f, 15, 4);
  for (int y = 51; y < 60; ++y) {
    for (int x = 101; x < 110; ++x) ASSERT_EQ(at(x, y), 15) << x << ", " << y;
  }
  // The square's colour 15 is no border here: the fill runs over it into the whole screen.
  EXPECT_EQ(count(15), screenWidth * screenHeight);
}

// A plain queue-based 4-connected fill to compare the real one with.
FrameBuffer referenceFill(FrameBuffer frame, int seedX, int seedY, std::uint8_t fill, std::uint8_t border) {
  std::vector<bool> region(frame.size());
  std::queue<Pixel> queue;
  auto visit = [&](int x, int y) {
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
    const int i = y * screenWidth + x;
    if (region[i] || frame[i] == border) return;
    region[i] = true;
    queue.push({x, y});
  };
  visit(seedX, seedY);
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop();
    visit(x - 1, y);
    visit(x + 1, y);
    visit(x, y - 1);
    visit(x, y + 1);
  }
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (region[i]) frame[i] = fill;
  }
  return frame;
}

TEST_F(DrawTest, FillMatchesAPlainSearchOnNoisyScreens) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    // Sparse to dense borders; colours 0-3 so the fill colour also lies inside regions.
    std::bernoulli_distribution isBorder(0.2 + 0.01 * round);
    std::uniform_int_distribution<int> color(0, 3);
    for (auto& pixel : graphicsScreen->frame) pixel = isBorder(random) ? 9 : static_cast<std::uint8_t>(color(random));
    const int x = static_cast<int>(random() % screenWidth);
    const int y = static_cast<int>(random() % screenHeight);
    const FrameBuffer expected = referenceFill(graphicsScreen->frame, x, y, 2, 9);
    floodFill(static_cast<float>(x), static_cast<float>(y), 2, 9);
    ASSERT_EQ(graphicsScreen->frame, expected) << "round " << round << ", seed " << x << ", " << y;
  }
}

TEST_F(DrawTest, FillDoesNothingFromABorderPixelOrOffTheScreen) {
  drawSquare();
  const FrameBuffer before = graphicsScreen->frame;
  graphicsScreen->changedRows.fill(false);
  floodFill(100.0f, 55.0f, 15);      // on the outline
  floodFill(105.0f, 55.0f, 7, 0);    // inside on the border colour 0
  floodFill(-1.0f, 55.0f, 15);
  floodFill(320.0f, 55.0f, 15);
  floodFill(105.0f, 200.0f, 15);
  floodFill(105.0f, -0.6f, 15);
  floodFill(nan, 55.0f, 15);
  floodFill(105.0f, inf, 15);
  floodFill(-inf, 1e30f, 15);
  EXPECT_EQ(graphicsScreen->frame, before);
  for (bool changed : graphicsScreen->changedRows) EXPECT_FALSE(changed);
}

TEST_F(DrawTest, SeedRoundsHalfAwayFromZero) {
  drawSquare();
  // 110.5 rounds to 111, outside the square: the whole outside fills in 7.
  floodFill(110.5f, 55.0f, 7, 15);
  EXPECT_EQ(at(105, 55), 0);
  EXPECT_EQ(at(0, 0), 7);
  // 109.49 rounds to 109, inside.
  floodFill(109.49f, 55.0f, 8, 15);
  EXPECT_EQ(at(105, 55), 8);
}

TEST_F(DrawTest, OnlyTheRowsDrawnOnAreFlagged) {
  struct Draw {
    const char* name;
    float x, y, radius, start, end;
  };
  const Draw draws[] = {
      {"quarter arc", 160, 100, 10, 0, 1.5707963f},
      {"arc across the top edge", 160, -20, 60, 3.5f, 6.0f},
      {"closed ellipse off the left edge", -30, 150, 40, 0, fullCircleEnd},
      {"one pixel", 160, 100, 5, 1, 1},
  };
  for (const auto& d : draws) {
    graphicsScreen->frame.fill(0);
    graphicsScreen->changedRows.fill(false);
    drawEllipseArc(d.x, d.y, d.radius, 15, 0.0f, d.start, d.end);
    for (int y = 0; y < screenHeight; ++y) {
      EXPECT_EQ(graphicsScreen->changedRows[y], !row(y).empty()) << d.name << ", row " << y;
    }
  }
  drawSquare();
  graphicsScreen->changedRows.fill(false);
  floodFill(105.0f, 55.0f, 15);
  for (int y = 0; y < screenHeight; ++y) EXPECT_EQ(graphicsScreen->changedRows[y], y > 50 && y < 60) << y;
}

TEST(DrawWithoutScreen, DoesNothing) {
  setScreenMode(0);
  ASSERT_EQ(graphicsScreen, nullptr);
  drawEllipseArc(160.0f, 100.0f, 120.0f, 15, 0.0f, 0.0f, fullCircleEnd);
  drawEllipseArc(160.0f, 100.0f, 20.0f, 15, 0.0f, 1.0f, 2.0f);
  floodFill(160.0f, 100.0f, 15);
  EXPECT_EQ(graphicsScreen, nullptr);
}

TEST_F(DrawTest, InputsOutsideTheGamesReturn) {
  struct Odd {
    const char* name;
    float x, y, radius, aspect, start, end;
  };
  const float big = 3e38f;
  const Odd cases[] = {
      {"NaN centre", nan, 100, 10, 0, 0, 1},
      {"infinite centre", 160, -inf, 10, 0, 0, fullCircleEnd},
      {"huge centre", 1e30f, 100, 10, 0, 0, 1},
      {"infinite radius", 160, 100, inf, 0, 0, 1},
      {"huge radius arc", 160, 100, 1e30f, 0, 0, 6},
      {"huge radius ellipse", 160, 100, 1e30f, 0, 0, fullCircleEnd},
      {"largest radius drawn", 160, 100, 65536, 1, 0, 6.2831850f},
      {"largest radius ellipse", 160, 100, 65536, 1, 0, fullCircleEnd},
      {"NaN start", 160, 100, 10, 0, nan, 1},
      {"infinite end", 160, 100, 10, 0, 0, inf},
      {"infinite start", 160, 100, 10, 0, inf, 0},
      {"huge start", 160, 100, 10, 0, big, 0},
      {"huge end", 160, 100, 10, 0, 0, big},
      {"huge negative start", 160, 100, 10, 0, -big, 0},
      {"angles a million apart", 160, 100, 10, 0, 1e6f, 2e6f},
      {"huge angles close together", 160, 100, 10, 0, 1e9f, 1e9f + 100},
      {"NaN aspect", 160, 100, 10, nan, 0, 1},
      {"infinite aspect", 160, 100, 10, inf, 0, 6},
      {"negative aspect", 160, 100, 10, -1, 0, 6},
      {"tiny aspect", 160, 100, 10, 1e-30f, 0, 6},
      {"denormal aspect", 160, 100, 10, 1e-45f, 0, 6},
      {"huge aspect", 160, 100, 10, 1e30f, 0, fullCircleEnd},
      {"tiny radius", 160, 100, 1e-45f, 0, 0, 6},
  };
  for (const auto& c : cases) {
    drawEllipseArc(c.x, c.y, c.radius, 15, c.aspect, c.start, c.end);
    SUCCEED() << c.name;
  }
  // Whatever was drawn is on the screen; nothing else in the screen state moved.
  EXPECT_EQ(count(15) + count(0), screenWidth * screenHeight);
}

}  // namespace
