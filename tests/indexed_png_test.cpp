#include "tools/indexed_png.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "screen/palette.h"

namespace {

TEST(IndexedPng, RoundTripsFrameAndPalette) {
  FrameBuffer frame{};
  for (int i = 0; i < screenWidth * screenHeight; ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
  Palette palette = defaultPalette();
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

}  // namespace
