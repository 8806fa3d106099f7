/*
 * Checks the 8x8 glyph bitmaps in fontGlyphs, which is indexed by character code and holds one
 * byte for each pixel row, top row first, with the leftmost pixel in the highest bit. Capitals,
 * digits and some punctuation are compared byte for byte. Box-drawing, shade, block and accented
 * glyphs are checked by rules that tie them to their neighbours, their counterparts or their base
 * letters. Small helpers read the table as whole glyphs, as pixel columns or as pixel counts. The
 * tests only read the table, so they can run in any order.
 */
#include "screen/font.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <set>
#include <utility>

namespace {

using Glyph = std::array<std::uint8_t, 8>;

// Copies the eight rows into a std::array, so that glyphs can be compared by value and kept in a
// set. The code is not range-checked; the callers here stay within 0 to 255.
Glyph glyph(int code) {
  Glyph g;
  std::memcpy(g.data(), fontGlyphs[code], 8);
  return g;
}

TEST(Font, FixedGlyphsAreExact) {
  const std::pair<int, Glyph> cases[] = {
      {32, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // blank
      {33, {0x30, 0x78, 0x78, 0x78, 0x30, 0x00, 0x30, 0x00}},  // !
      {39, {0x60, 0x60, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00}},  // '
      {40, {0x18, 0x30, 0x60, 0x60, 0x60, 0x30, 0x18, 0x00}},  // (
      {41, {0x60, 0x30, 0x18, 0x18, 0x18, 0x30, 0x60, 0x00}},  // )
      {44, {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x30, 0x60}},  // ,
      {45, {0x00, 0x00, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x00}},  // -
      {46, {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x30, 0x00}},  // .
      {48, {0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00}},  // 0
      {49, {0x30, 0x70, 0x30, 0x30, 0x30, 0x30, 0xFC, 0x00}},  // 1
      {50, {0x78, 0xCC, 0x0C, 0x38, 0x60, 0xCC, 0xFC, 0x00}},  // 2
      {51, {0x78, 0xCC, 0x0C, 0x38, 0x0C, 0xCC, 0x78, 0x00}},  // 3
      {52, {0x1C, 0x3C, 0x6C, 0xCC, 0xFE, 0x0C, 0x1E, 0x00}},  // 4
      {53, {0xFC, 0xC0, 0xF8, 0x0C, 0x0C, 0xCC, 0x78, 0x00}},  // 5
      {54, {0x38, 0x60, 0xC0, 0xF8, 0xCC, 0xCC, 0x78, 0x00}},  // 6
      {55, {0xFC, 0xCC, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00}},  // 7
      {56, {0x78, 0xCC, 0xCC, 0x78, 0xCC, 0xCC, 0x78, 0x00}},  // 8
      {57, {0x78, 0xCC, 0xCC, 0x7C, 0x0C, 0x18, 0x70, 0x00}},  // 9
      {58, {0x00, 0x30, 0x30, 0x00, 0x00, 0x30, 0x30, 0x00}},  // :
      {65, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},  // A
      {66, {0xFC, 0x66, 0x66, 0x7C, 0x66, 0x66, 0xFC, 0x00}},  // B
      {67, {0x3C, 0x66, 0xC0, 0xC0, 0xC0, 0x66, 0x3C, 0x00}},  // C
      {68, {0xF8, 0x6C, 0x66, 0x66, 0x66, 0x6C, 0xF8, 0x00}},  // D
      {69, {0x7E, 0x60, 0x60, 0x78, 0x60, 0x60, 0x7E, 0x00}},  // E
      {70, {0x7E, 0x60, 0x60, 0x78, 0x60, 0x60, 0x60, 0x00}},  // F
      {71, {0x3C, 0x66, 0xC0, 0xC0, 0xCE, 0x66, 0x3E, 0x00}},  // G
      {72, {0xCC, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0xCC, 0x00}},  // H
      {73, {0x78, 0x30, 0x30, 0x30, 0x30, 0x30, 0x78, 0x00}},  // I
      {74, {0x1E, 0x0C, 0x0C, 0x0C, 0xCC, 0xCC, 0x78, 0x00}},  // J
      {75, {0xE6, 0x66, 0x6C, 0x78, 0x6C, 0x66, 0xE6, 0x00}},  // K
      {76, {0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x7E, 0x00}},  // L
      {77, {0xC6, 0xEE, 0xFE, 0xFE, 0xD6, 0xC6, 0xC6, 0x00}},  // M
      {78, {0xC6, 0xE6, 0xF6, 0xDE, 0xCE, 0xC6, 0xC6, 0x00}},  // N
      {79, {0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x00}},  // O
      {80, {0xFC, 0x66, 0x66, 0x7C, 0x60, 0x60, 0xF0, 0x00}},  // P
      {81, {0x78, 0xCC, 0xCC, 0xCC, 0xDC, 0x78, 0x1C, 0x00}},  // Q
      {82, {0xFC, 0x66, 0x66, 0x7C, 0x6C, 0x66, 0xE6, 0x00}},  // R
      {83, {0x78, 0xCC, 0xE0, 0x70, 0x1C, 0xCC, 0x78, 0x00}},  // S
      {84, {0xFC, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00}},  // T
      {85, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFC, 0x00}},  // U
      {86, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x78, 0x30, 0x00}},  // V
      {87, {0xC6, 0xC6, 0xC6, 0xD6, 0xFE, 0xEE, 0xC6, 0x00}},  // W
      {88, {0xC6, 0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6, 0x00}},  // X
      {89, {0xCC, 0xCC, 0xCC, 0x78, 0x30, 0x30, 0x78, 0x00}},  // Y
      {90, {0xFE, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xFE, 0x00}},  // Z
  };
  // Whole glyphs are compared, so a single wrong bit fails its code, and the loop goes on to
  // report the other codes too.
  for (const auto& [code, rows] : cases) EXPECT_EQ(glyph(code), rows) << "code " << code;
}

// Starts at 33 because the space at 32 is blank and would fail the first check. The 94 glyphs up
// to 126 must differ from one another, or two characters would look the same on screen.
TEST(Font, PrintableAsciiGlyphsAreDrawnAndDistinct) {
  std::set<Glyph> seen;
  for (int code = 33; code <= 126; ++code) {
    const Glyph g = glyph(code);
    EXPECT_NE(g, Glyph{}) << "code " << code;
    // insert returns false in second when an equal glyph is already in the set, so the later code
    // of a matching pair is the one named.
    EXPECT_TRUE(seen.insert(g).second) << "code " << code << " repeats an earlier glyph";
  }
}

// Row 7 stays empty as the gap to the text line below, except for the eight characters listed. The
// tail of the capital Q ends in row 6, so it is not among them.
TEST(Font, OnlyDescendersUseTheBottomRow) {
  const std::set<int> descenders = {',', ';', '_', 'g', 'j', 'p', 'q', 'y'};
  for (int code = 32; code <= 126; ++code) {
    // Both sides are booleans, so this fails in either direction: for a listed character with an
    // empty bottom row and for an unlisted one with a pixel there.
    EXPECT_EQ(fontGlyphs[code][7] != 0, descenders.count(code) == 1) << "code " << code;
  }
}

// Covers the space, which the test for drawn glyphs has to leave out, and the codes at both ends
// of the table.
TEST(Font, BlanksAreEmpty) {
  for (int code : {0, 32, 255}) EXPECT_EQ(glyph(code), Glyph{}) << "code " << code;
}

// Which line leaves a box-drawing cell through each edge: none, single or double.
enum Line { none, single, twin };
// The initialisers below follow the order up, down, left, right. {181, single, single, twin, none}
// is a single vertical line with a double line leaving to the left, so its top and bottom rows
// must be 0x18, its left column 0x14 and its right column 0.
struct BoxCell {
  int code;
  Line up, down, left, right;
};

// Gathers one pixel column into a byte, with the top row in bit 7 and the bottom row in bit 0. A
// pixel in row 4 alone gives 0x08, and pixels in rows 3 and 5 give 0x14. x runs from 0 at the left
// edge to 7.
std::uint8_t column(int code, int x) {
  std::uint8_t bits = 0;
  for (int y = 0; y < 8; ++y) bits = std::uint8_t(bits << 1 | (fontGlyphs[code][y] >> (7 - x) & 1));
  return bits;
}

// Both neighbours of an edge show the same pixels on it, so lines run on unbroken.
TEST(Font, BoxDrawingLinesMeetAtTheCellEdges) {
  const BoxCell cells[] = {
      {179, single, single, none, none}, {180, single, single, single, none},
      {181, single, single, twin, none}, {182, twin, twin, single, none},
      {183, none, twin, single, none},   {184, none, single, twin, none},
      {185, twin, twin, twin, none},     {186, twin, twin, none, none},
      {187, none, twin, twin, none},     {188, twin, none, twin, none},
      {189, twin, none, single, none},   {190, single, none, twin, none},
      {191, none, single, single, none}, {192, single, none, none, single},
      {193, single, none, single, single}, {194, none, single, single, single},
      {195, single, single, none, single}, {196, none, none, single, single},
      {197, single, single, single, single}, {198, single, single, none, twin},
      {199, twin, twin, none, single},   {200, twin, none, none, twin},
      {201, none, twin, none, twin},     {202, twin, none, twin, twin},
      {203, none, twin, twin, twin},     {204, twin, twin, none, twin},
      {205, none, none, twin, twin},     {206, twin, twin, twin, twin},
      {207, single, none, twin, twin},   {208, twin, none, single, single},
      {209, none, single, twin, twin},   {210, none, twin, single, single},
      {211, twin, none, none, single},   {212, single, none, none, twin},
      {213, none, single, none, twin},   {214, none, twin, none, single},
      {215, twin, twin, single, single}, {216, single, single, twin, twin},
      {217, single, none, single, none}, {218, none, single, none, single},
  };
  // Vertical lines on columns 3-4 or 1-2 and 5-6; horizontal ones on row 4 or rows 3 and 5.
  const std::uint8_t across[] = {0x00, 0x18, 0x66};
  // Like across, this is indexed by a Line value, so the order none, single, twin in the enum must
  // match the order of both arrays.
  const std::uint8_t along[] = {0x00, 0x08, 0x14};
  // Only the outermost rows and columns are compared; how the lines join inside a cell is left
  // open.
  for (const BoxCell& c : cells) {
    EXPECT_EQ(fontGlyphs[c.code][0], across[c.up]) << "top of " << c.code;
    EXPECT_EQ(fontGlyphs[c.code][7], across[c.down]) << "bottom of " << c.code;
    EXPECT_EQ(column(c.code, 0), along[c.left]) << "left of " << c.code;
    EXPECT_EQ(column(c.code, 7), along[c.right]) << "right of " << c.code;
  }
}

// Counts the lit pixels of a glyph, from 0 to 64. std::popcount accepts only unsigned types, which
// is why the loop variable is a std::uint8_t.
int setPixels(int code) {
  int n = 0;
  for (std::uint8_t row : fontGlyphs[code]) n += std::popcount(row);
  return n;
}

TEST(Font, ShadesAndBlocksFillTheirShare) {
  const std::pair<int, int> cases[] = {{176, 16}, {177, 32}, {178, 48}, {219, 64},
                                       {220, 32}, {221, 32}, {222, 32}, {223, 32}};
  // Of the 64 pixels in a cell, the three shades light a quarter, a half and three quarters, code
  // 219 all of them and the last four codes a half each.
  for (const auto& [code, pixels] : cases) EXPECT_EQ(setPixels(code), pixels) << "code " << code;
  for (int y = 0; y < 8; ++y) {
    // Codes 176 and 178 must be exact negatives of each other: no pixel in common, and together
    // the full row.
    EXPECT_EQ(fontGlyphs[176][y] & fontGlyphs[178][y], 0) << "row " << y;
    EXPECT_EQ(fontGlyphs[176][y] | fontGlyphs[178][y], 0xFF) << "row " << y;
    // The OR is enough for the half blocks. Each has 32 pixels by the count above, so a pair can
    // fill all 64 only if its halves do not overlap.
    EXPECT_EQ(fontGlyphs[220][y] | fontGlyphs[223][y], 0xFF) << "row " << y;
    EXPECT_EQ(fontGlyphs[221][y] | fontGlyphs[222][y], 0xFF) << "row " << y;
  }
}

// An accented lower-case letter keeps the body of its base letter under the accent.
TEST(Font, AccentedLettersKeepTheirBaseLetter) {
  const std::pair<int, char> cases[] = {{129, 'u'}, {130, 'e'}, {131, 'a'}, {132, 'a'}, {133, 'a'},
                                        {136, 'e'}, {137, 'e'}, {138, 'e'}, {147, 'o'}, {148, 'o'},
                                        {149, 'o'}, {150, 'u'}, {151, 'u'}, {152, 'y'}, {160, 'a'},
                                        {162, 'o'}, {163, 'u'}};
  for (const auto& [code, base] : cases) {
    // Without this check an unaccented copy of the base letter would pass the row comparison
    // below.
    EXPECT_NE(fontGlyphs[code][0], 0) << "code " << code << " has no accent";
    // Rows 0 and 1 are left to the accent, so the comparison starts at row 2.
    for (int y = 2; y < 8; ++y) {
      EXPECT_EQ(fontGlyphs[code][y], fontGlyphs[int(base)][y]) << "code " << code << " row " << y;
    }
  }
}

}  // namespace
