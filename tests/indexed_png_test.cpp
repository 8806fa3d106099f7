/*
 * Checks the indexed PNG writer and reader against each other through real files in the build
 * directory: a full round trip, paths and sizes that must be refused, and files cut short. Each
 * test removes its files at the end.
 */
#include "tools/indexed_png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "screen/palette.h"

namespace {

TEST(IndexedPng, RoundTripsFrameAndPalette) {
  FrameBuffer frame{};
  // The cast wraps at 256, and as 7 is odd, every run of 256 pixels uses all 256 indices.
  for (int i = 0; i < screenWidth * screenHeight; ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
  Palette palette = defaultPalette();
  // A changed entry shows that the palette comes from the file and not from the default.
  palette[3] = {1, 2, 3};
  const std::string path = std::string(PIGMENT_BINARY_DIR) + "/roundtrip.png";
  ASSERT_TRUE(writeIndexedPng(path, frame, palette));
  FrameBuffer readFrame{};
  Palette readPalette{};
  ASSERT_TRUE(readIndexedPng(path, readFrame, readPalette));
  EXPECT_EQ(readFrame, frame);
  EXPECT_EQ(readPalette, palette);
  std::remove(path.c_str());
}

TEST(IndexedPng, ReportsFilesThatCannotBeWrittenOrRead) {
  FrameBuffer frame{};
  Palette palette{};
  EXPECT_FALSE(writeIndexedPng("/nonexistent-dir/x.png", frame, palette));
  EXPECT_FALSE(readIndexedPng("/nonexistent-dir/x.png", frame, palette));
  const std::string path = std::string(PIGMENT_BINARY_DIR) + "/scaled.png";
  ASSERT_TRUE(writeScaledPng(path, frame, palette, 2));
  EXPECT_FALSE(readIndexedPng(path, frame, palette));  // 640 x 400 is not a screen
  std::remove(path.c_str());
}

// libpng gives up on these by longjmp, from inside its reading calls: under
// LeakSanitizer anything left alive across that jump shows as a leak.
TEST(IndexedPng, APictureThatBreaksOffIsRefusedAndLeavesNothingBehind) {
  FrameBuffer frame{};
  for (int i = 0; i < screenWidth * screenHeight; ++i) frame[i] = static_cast<std::uint8_t>(i % 13);
  const std::string whole = std::string(PIGMENT_BINARY_DIR) + "/whole.png";
  ASSERT_TRUE(writeIndexedPng(whole, frame, defaultPalette()));
  const auto size = std::filesystem::file_size(whole);
  const std::string cut = std::string(PIGMENT_BINARY_DIR) + "/cut.png";
  // In the signature, the header, the palette, and the pixels.
  for (std::uintmax_t length : {std::uintmax_t{4}, std::uintmax_t{30}, std::uintmax_t{100}, size / 2, size - 20}) {
    // Each round needs a fresh copy: resize_file also lengthens, so the 4 bytes of the first round
    // would be padded with zeros to 30 instead of holding the header's start.
    std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, length);
    FrameBuffer readFrame{};
    // The written picture starts with 0, so a 9 still there shows that the refused read stored no
    // pixel in its place.
    readFrame.fill(9);
    Palette readPalette{};
    EXPECT_FALSE(readIndexedPng(cut, readFrame, readPalette)) << length;
    EXPECT_EQ(readFrame[0], 9) << "left as it was";
  }
  std::remove(whole.c_str());
  std::remove(cut.c_str());
}

}  // namespace
