#pragma once
// How the 320 x 200 picture is laid out on a screen of any platform: its
// size at a whole scale, with square pixels or with pixels 1.2 times as tall
// as wide (as on the 4:3 screens such pictures were made for), the largest
// scale that fits a given room, where it sits, and which screen rows show
// each of its rows. Pure arithmetic.
#include "screen/picture.h"

enum class PixelAspect { square, fourByThree };

struct PictureSize {
  int width, height;
  bool operator==(const PictureSize&) const = default;
};

// 320 * scale wide; 200 * scale tall with square pixels, 240 * scale at 4:3.
PictureSize scaledPictureSize(int scale, PixelAspect aspect);

// The largest whole-number scale of the picture.
constexpr int largestScale = 16;

// The largest scale from 1 to wanted whose picture fits width x height
// pixels; 1 when even that does not fit.
int largestScaleWithin(int wanted, int width, int height, PixelAspect aspect);

// A desktop's whole-number scale for its dots per inch: dpi / 96 rounded
// (150 % gives 2), from 1 to largestScale.
int scaleOfDpi(double dpi);

// The picture in an area of width x height pixels: at the largest scale that
// fits (at least 1), centred; the offsets are negative where it is larger.
struct Placement {
  int scale, left, top;
  PixelAspect aspect;
};
Placement placePicture(int width, int height, PixelAspect aspect);

// The first screen row showing picture row y (0 to 200; at 200, the
// picture's height): rows firstScreenRow(y) to firstScreenRow(y + 1) - 1.
// Square pixels: scale rows each. At 4:3 each picture row takes 1.2 * scale
// rows rounded so that they add up, in a pattern repeating every five rows:
// whole rows repeated, never blended (exactly 6 each at scale 5).
int firstScreenRow(int y, int scale, PixelAspect aspect);
