// Prints the game's font for the acceptance suite: one line per code, eight
// row bytes in hexadecimal, top row first.
#include <cstdio>

#include "screen/font.h"

int main() {
  for (const auto& glyph : fontGlyphs) {
    for (int row = 0; row < 8; ++row) std::printf(row ? " %02x" : "%02x", glyph[row]);
    std::printf("\n");
  }
}
