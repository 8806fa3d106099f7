// The picture's layout on a screen: sizes, the scale that fits, placement and
// the rows each picture row takes.
#include "screen/picture_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr PixelAspect square = PixelAspect::square;
constexpr PixelAspect fourByThree = PixelAspect::fourByThree;

TEST(PictureLayout, SizesAndTheLargestScaleThatFits) {
  EXPECT_EQ(scaledPictureSize(1, square), (PictureSize{320, 200}));
  EXPECT_EQ(scaledPictureSize(3, square), (PictureSize{960, 600}));
  EXPECT_EQ(scaledPictureSize(1, fourByThree), (PictureSize{320, 240}));
  EXPECT_EQ(scaledPictureSize(5, fourByThree), (PictureSize{1600, 1200}));

  struct Case {
    int wanted, width, height;
    PixelAspect aspect;
    int expected;
  };
  const Case cases[] = {
      {16, 1920, 1080, square, 5},       // 1600 x 1000; 6 would be 1200 tall
      {16, 1920, 1080, fourByThree, 4},  // 1280 x 960
      {3, 1920, 1080, square, 3},        // fits: kept
      {2, 960, 600, square, 2},
      {3, 960, 599, square, 2},          // one row short
      {3, 959, 600, square, 2},          // one column short
      {3, 960, 720, fourByThree, 3},
      {3, 960, 719, fourByThree, 2},
      {4, 300, 100, square, 1},          // nothing fits: the smallest
      {0, 1920, 1080, square, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(largestScaleWithin(c.wanted, c.width, c.height, c.aspect), c.expected)
        << c.wanted << " in " << c.width << " x " << c.height << (c.aspect == square ? "" : " at 4:3");
  }
}

TEST(PictureLayout, ScaleOfDpiIsItsRatioTo96Rounded) {
  struct Case {
    double dpi;
    int expected;
  };
  const Case cases[] = {
      {96, 1},    {143, 1}, {144, 2},          // 150 % gives 2
      {191.9, 2}, {240, 3}, {1e9, largestScale},
      {0, 1},     {-96, 1}, {std::nan(""), 1},  // nothing sensible: 1
  };
  for (const Case& c : cases) EXPECT_EQ(scaleOfDpi(c.dpi), c.expected) << c.dpi << " dpi";
}

TEST(PictureLayout, PlacementCentresTheLargestWholeScale) {
  Placement at = placePicture(1024, 768, square);
  EXPECT_EQ(at.scale, 3);
  EXPECT_EQ(at.left, 32);
  EXPECT_EQ(at.top, 84);
  at = placePicture(1024, 768, fourByThree);
  EXPECT_EQ(at.scale, 3);
  EXPECT_EQ(at.left, 32);
  EXPECT_EQ(at.top, 24);
  // A window still settling may be smaller than the picture.
  at = placePicture(300, 230, fourByThree);
  EXPECT_EQ(at.scale, 1);
  EXPECT_EQ(at.left, -10);
  EXPECT_EQ(at.top, -5);
}

// How many screen rows each of the first picture rows takes.
std::vector<int> rowCounts(int scale, PixelAspect aspect, int rows) {
  std::vector<int> counts;
  for (int y = 0; y < rows; ++y) {
    counts.push_back(firstScreenRow(y + 1, scale, aspect) - firstScreenRow(y, scale, aspect));
  }
  return counts;
}

TEST(PictureLayout, FourByThreeRowsRepeatWholeRowsInAFixedPattern) {
  EXPECT_EQ(rowCounts(1, fourByThree, 10), (std::vector<int>{1, 1, 2, 1, 1, 1, 1, 2, 1, 1}));
  EXPECT_EQ(rowCounts(2, fourByThree, 5), (std::vector<int>{2, 3, 2, 3, 2}));
  EXPECT_EQ(rowCounts(3, fourByThree, 5), (std::vector<int>{4, 3, 4, 3, 4}));
  EXPECT_EQ(rowCounts(5, fourByThree, 200), std::vector<int>(200, 6));
  EXPECT_EQ(rowCounts(4, square, 3), (std::vector<int>{4, 4, 4}));
  for (int scale = 1; scale <= 16; ++scale) {
    for (PixelAspect aspect : {square, fourByThree}) {
      SCOPED_TRACE("scale " + std::to_string(scale) + (aspect == square ? "" : " at 4:3"));
      int height = scaledPictureSize(scale, aspect).height;
      EXPECT_EQ(firstScreenRow(0, scale, aspect), 0);
      EXPECT_EQ(firstScreenRow(screenHeight, scale, aspect), height);
      // Every screen row shows one picture row, in order (the rows start at
      // 0, end at the height and never step back), each row at least scale
      // times and every five rows alike.
      for (int y = 0; y < screenHeight; ++y) {
        int count = firstScreenRow(y + 1, scale, aspect) - firstScreenRow(y, scale, aspect);
        ASSERT_GE(count, scale) << "row " << y;
        if (y + 5 < screenHeight) {
          ASSERT_EQ(count, firstScreenRow(y + 6, scale, aspect) - firstScreenRow(y + 5, scale, aspect));
        }
      }
    }
  }
}

}  // namespace
