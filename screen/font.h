#pragma once
#include <cstdint>

// 256 glyphs of 8 x 8 in the code page 437 layout: eight row bytes, top row
// first, the most significant bit the leftmost pixel, a set bit foreground.
extern const std::uint8_t fontGlyphs[256][8];
