#include "screen/picture_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

PictureSize scaledPictureSize(int scale, PixelAspect aspect) {
  return {screenWidth * scale, (aspect == PixelAspect::square ? screenHeight : screenHeight * 6 / 5) * scale};
}

int largestScaleWithin(int wanted, int width, int height, PixelAspect aspect) {
  PictureSize one = scaledPictureSize(1, aspect);
  return std::clamp(std::min(width / one.width, height / one.height), 1, std::max(1, wanted));
}

int scaleOfDpi(double dpi) {
  if (!(dpi > 0)) return 1;
  // Clamped before rounding: no dpi is too large for the result.
  return static_cast<int>(std::lround(std::clamp(dpi / 96, 1.0, static_cast<double>(largestScale))));
}

Placement placePicture(int width, int height, PixelAspect aspect) {
  int scale = largestScaleWithin(INT_MAX, width, height, aspect);
  PictureSize size = scaledPictureSize(scale, aspect);
  return {scale, (width - size.width) / 2, (height - size.height) / 2, aspect};
}

// At 4:3 row y starts at 1.2 * scale * y rounded to nearest: 12 * scale * y
// is even, so it never falls half way.
int firstScreenRow(int y, int scale, PixelAspect aspect) {
  if (aspect == PixelAspect::square) return y * scale;
  return (12 * scale * y + 5) / 10;
}
