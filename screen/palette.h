#pragma once
#include "screen/picture.h"

// A 6-bit palette component as 8 bits: floor(c * 255 / 63).
constexpr std::uint8_t sixBitToEight(int component) {
  return static_cast<std::uint8_t>((component & 63) * 255 / 63);
}

// The standard VGA 256-colour default palette, converted to 8 bits.
const Palette& defaultPalette();
