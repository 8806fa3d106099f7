/*
 * Builds the 256-colour default table on first use and hands out a reference to it. Components are
 * worked out from 0 to 63 and widened by toRgb as each entry is stored: 16 fixed colours, 16
 * greys, then nine blocks of hues.
 */
#include "screen/palette.h"

namespace {

struct Rgb6 {
  int red, green, blue;
};

Rgb toRgb(Rgb6 c) { return {sixBitToEight(c.red), sixBitToEight(c.green), sixBitToEight(c.blue)}; }

// One of the nine hue blocks: 24 steps round the colour wheel from blue
// through magenta, red, yellow, green and cyan, between level[0] and level[4].
void fillHueBlock(Palette& palette, int first, const int (&level)[5]) {
  for (int k = 0; k < 24; ++k) {
    // One component moves at a time, a level per step. With levels 0, 16, 31, 47, 63, k = 6 gives
    // red 63, green 0 and blue level[2] = 31; k = 0, 8 and 16 give blue, red and green.
    int red = k <= 4 ? level[k] : k <= 12 ? level[4] : k <= 16 ? level[16 - k] : level[0];
    int green = k <= 8 ? level[0] : k <= 12 ? level[k - 8] : k <= 20 ? level[4] : level[24 - k];
    int blue = k <= 4 ? level[4] : k <= 8 ? level[8 - k] : k <= 16 ? level[0] : k <= 20 ? level[k - 16] : level[4];
    palette[first + k] = toRgb({red, green, blue});
  }
}

Palette makeDefaultPalette() {
  Palette palette{};
  static constexpr Rgb6 ega[16] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) palette[i] = toRgb(ega[i]);
  static constexpr int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) palette[16 + i] = toRgb({grey[i], grey[i], grey[i]});
  static constexpr int levels[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The last block starts at 32 + 24 * 8 = 224 and ends at 247.
  for (int block = 0; block < 9; ++block) fillHueBlock(palette, 32 + 24 * block, levels[block]);
  // 248..255 stay black.
  return palette;
}

}  // namespace

const Palette& defaultPalette() {
  // Initialised once even when threads call together; the reference stays good until the program
  // exits.
  static const Palette palette = makeDefaultPalette();
  return palette;
}
