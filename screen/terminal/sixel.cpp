#include "screen/terminal/sixel.h"

#include <array>

#include "screen/terminal/escapes.h"

namespace {

// A run of count equal sixel characters, with the repeat introducer where it saves bytes.
void appendRun(std::string& out, char sixel, int count) {
  if (count >= 4) {
    out += '!';
    appendDecimal(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// For each of a band's six pixel rows, the picture row it shows, or -1.
using BandRows = std::array<int, 6>;

// One colour's line of a band: a sixel character for each picture column,
// each factor wide, trailing blanks left out. False when the colour is in no pixel.
bool appendColorLine(std::string& out, const FrameBuffer& frame, const BandRows& rows, std::uint8_t color,
                     int padding, int factor) {
  std::size_t start = out.size();
  char runChar = '?';
  int runLength = padding;
  bool any = false;
  for (int x = 0; x < screenWidth; ++x) {
    int bits = 0;
    for (int k = 0; k < 6; ++k) {
      if (rows[k] >= 0 && frame[rows[k] * screenWidth + x] == color) bits |= 1 << k;
    }
    char sixel = static_cast<char>('?' + bits);
    if (sixel == runChar) {
      runLength += factor;
      continue;
    }
    if (bits && !any) {
      any = true;
      out += '#';
      appendDecimal(out, color);
    }
    if (runLength > 0) appendRun(out, runChar, runLength);
    runChar = sixel;
    runLength = factor;
  }
  if (!any) {
    out.resize(start);
    return false;
  }
  // A run of blanks at the end draws nothing.
  if (runChar != '?') appendRun(out, runChar, runLength);
  return true;
}

}  // namespace

int sixelPercent(int component) { return (component * 100 + 127) / 255; }

void appendSixelRows(std::string& out, const FrameBuffer& frame, const Palette& palette, int first, int last,
                     const ImagePlacement& at) {
  const int f = at.factor;
  const int firstPixel = at.top + first * f;
  const int cellRow = firstPixel / at.cellHeight;
  const int cellColumn = at.left / at.cellWidth;
  const int topPadding = firstPixel - cellRow * at.cellHeight;
  const int leftPadding = at.left - cellColumn * at.cellWidth;
  const int height = topPadding + (last - first + 1) * f;
  const int width = leftPadding + screenWidth * f;

  std::array<bool, 256> used{};
  for (int y = first; y <= last; ++y) {
    for (int x = 0; x < screenWidth; ++x) used[frame[y * screenWidth + x]] = true;
  }
  appendCursorTo(out, cellRow + 1, cellColumn + 1);
  // P2 = 1: pixels of no colour stay as they were.
  out += "\x1bP0;1;0q\"1;1;";
  appendDecimal(out, width);
  out += ';';
  appendDecimal(out, height);
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    out += '#';
    appendDecimal(out, i);
    out += ";2;";
    appendDecimal(out, sixelPercent(palette[i].red));
    out += ';';
    appendDecimal(out, sixelPercent(palette[i].green));
    out += ';';
    appendDecimal(out, sixelPercent(palette[i].blue));
  }
  for (int bandTop = 0; bandTop < height; bandTop += 6) {
    BandRows rows;
    std::array<bool, 256> inBand{};
    for (int k = 0; k < 6; ++k) {
      int imageRow = bandTop + k;
      rows[k] = imageRow >= topPadding && imageRow < height ? first + (imageRow - topPadding) / f : -1;
      if (rows[k] < 0 || (k > 0 && rows[k] == rows[k - 1])) continue;
      for (int x = 0; x < screenWidth; ++x) inBand[frame[rows[k] * screenWidth + x]] = true;
    }
    bool firstLine = true;
    for (int color = 0; color < 256; ++color) {
      if (!inBand[color]) continue;
      if (!firstLine) out += '$';
      std::size_t before = out.size();
      if (appendColorLine(out, frame, rows, static_cast<std::uint8_t>(color), leftPadding, f)) {
        firstLine = false;
      } else if (!firstLine) {
        out.resize(before - 1);
      }
    }
    if (bandTop + 6 < height) out += '-';
  }
  out += "\x1b\\";
}
