/*
 * Turns a frame's pixels back into text and colours. cellBits packs one 8 x 8 cell into eight
 * bytes and a single colour, cellCharacter looks these bytes up in fontGlyphs, and rowText strings
 * the results together.
 */
#include "tests/screen_reader.h"

#include <cstdint>
#include <cstring>

#include "screen/font.h"
#include "screen/picture.h"

namespace {

// The cell's set pixels as glyph rows; false when it holds more than one colour.
bool cellBits(const FrameBuffer& frame, int row, int column, std::uint8_t bits[8], int& color) {
  color = 0;
  for (int y = 0; y < 8; ++y) {
    bits[y] = 0;
    for (int x = 0; x < 8; ++x) {
      int pixel = frame[(8 * (row - 1) + y) * screenWidth + 8 * (column - 1) + x];
      if (pixel == 0) continue;
      if (color != 0 && pixel != color) return false;
      color = pixel;
      // The leftmost pixel is the top bit, 0x80.
      bits[y] = static_cast<std::uint8_t>(bits[y] | (0x80 >> x));
    }
  }
  return true;
}

}  // namespace

char cellCharacter(const FrameBuffer& frame, int row, int column) {
  std::uint8_t bits[8];
  int color;
  if (!cellBits(frame, row, column, bits, color)) return '?';
  // Printable ASCII first, so that a black cell reads as a blank.
  for (int code = 32; code < 127; ++code) {
    if (std::memcmp(fontGlyphs[code], bits, 8) == 0) return static_cast<char>(code);
  }
  // Codes outside 32 to 126 get their turn here; the lowest matching code wins.
  for (int code = 0; code < 256; ++code) {
    if (std::memcmp(fontGlyphs[code], bits, 8) == 0) return static_cast<char>(code);
  }
  return '?';
}

int cellColor(const FrameBuffer& frame, int row, int column) {
  std::uint8_t bits[8];
  int color;
  // A cell of mixed colours gives -1, unlike a black one, which gives 0.
  return cellBits(frame, row, column, bits, color) ? color : -1;
}

std::string rowText(const FrameBuffer& frame, int row) { return rowText(frame, row, 1, 40); }

std::string rowText(const FrameBuffer& frame, int row, int first, int count) {
  std::string text;
  for (int column = first; column < first + count && column <= 40; ++column) {
    text += cellCharacter(frame, row, column);
  }
  return text;
}
